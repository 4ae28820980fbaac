#include "http/content_decoder.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "base/text.h"

namespace kelvara {
namespace {

// What one call inflates at most.
constexpr size_t kBufferSize = 64 * 1024;

// zlib's window bits for the three forms: a zlib stream, raw deflate data,
// gzip members.
constexpr int kZlibWindow = 15;
constexpr int kRawDeflateWindow = -15;
constexpr int kGzipWindow = 16 + 15;

// RFC 1950's header: method 8 (deflate), a window of at most 32 KiB, and a
// check that makes the two bytes a multiple of 31.
bool IsZlibHeader(unsigned char cmf, unsigned char flg) {
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

}  // namespace

std::optional<ContentCoding> ContentCodingNamed(std::string_view name) {
  if (EqualIgnoringCase(name, "identity")) return ContentCoding::kIdentity;
  if (EqualIgnoringCase(name, "gzip") || EqualIgnoringCase(name, "x-gzip")) {
    return ContentCoding::kGzip;
  }
  if (EqualIgnoringCase(name, "deflate")) return ContentCoding::kDeflate;
  return std::nullopt;
}

ContentDecoder::ContentDecoder(ContentCoding coding, size_t max_bytes)
    : coding_(coding), max_bytes_(max_bytes) {}

ContentDecoder::~ContentDecoder() {
  if (stream_) inflateEnd(stream_.get());
}

Status ContentDecoder::Take(std::string_view* input, std::string_view* decoded) {
  *decoded = {};
  if (failed_) return Fail(input);
  if (cut_) {
    input->remove_prefix(input->size());
    return Status();
  }
  if (coding_ == ContentCoding::kIdentity) {
    TakeIdentity(input, decoded);
    return Status();
  }
  if (!stream_) {
    const Status started = Start(input);
    if (!started.ok() || !stream_) return started;
  }
  if (!header_left_.empty()) {
    const Status status = Inflate(&header_left_, decoded);
    if (!status.ok()) return Fail(input);
    if (cut_) input->remove_prefix(input->size());
    if (!decoded->empty() || cut_) return status;
  }
  return Inflate(input, decoded);
}

void ContentDecoder::TakeEnd() {
  if (failed_ || cut_ || coding_ == ContentCoding::kIdentity) return;
  // No byte at all is an empty page, not a cut one.
  const bool begun = stream_ != nullptr || deflate_header_size_ > 0;
  if (begun && !stream_ended_) cut_short_ = true;
}

void ContentDecoder::TakeIdentity(std::string_view* input, std::string_view* decoded) {
  size_t n = input->size();
  if (n > max_bytes_ - decoded_bytes_) {
    n = max_bytes_ - decoded_bytes_;
    cut_ = true;
  }
  *decoded = input->substr(0, n);
  decoded_bytes_ += n;
  input->remove_prefix(input->size());
}

// Makes the inflate stream once the first coded bytes are there: for
// deflate, once its first two bytes tell a zlib stream from raw data.
Status ContentDecoder::Start(std::string_view* input) {
  int window = kGzipWindow;
  if (coding_ == ContentCoding::kDeflate) {
    while (deflate_header_size_ < 2 && !input->empty()) {
      deflate_header_[deflate_header_size_++] = input->front();
      input->remove_prefix(1);
    }
    if (deflate_header_size_ < 2) return Status();
    const bool wrapped = IsZlibHeader(static_cast<unsigned char>(deflate_header_[0]),
                                      static_cast<unsigned char>(deflate_header_[1]));
    window = wrapped ? kZlibWindow : kRawDeflateWindow;
    header_left_ = std::string_view(deflate_header_, 2);
  } else if (input->empty()) {
    return Status();
  }
  stream_ = std::make_unique<z_stream_s>();
  if (inflateInit2(stream_.get(), window) != Z_OK) {
    // zlib fails here only for want of memory, where no page could be held.
    stream_.reset();
    return Fail(input);
  }
  buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  return Status();
}

Status ContentDecoder::Inflate(std::string_view* input, std::string_view* decoded) {
  z_stream_s& stream = *stream_;
  while (true) {
    if (stream_ended_) {
      if (input->empty()) return Status();
      if (coding_ == ContentCoding::kGzip && (padded_ || input->front() == '\0')) {
        return TakePadding(input);
      }
      // After its end only a further gzip member may follow.
      if (coding_ != ContentCoding::kGzip || inflateReset(&stream) != Z_OK) return Fail(input);
      stream_ended_ = false;
    }
    // One byte of room past the cap tells a page that ends at the cap from
    // one that goes on.
    const size_t left = max_bytes_ - decoded_bytes_;
    const size_t room = left < kBufferSize ? left + 1 : kBufferSize;
    const size_t offered = std::min<size_t>(input->size(), std::numeric_limits<uInt>::max());
    stream.next_in = reinterpret_cast<const Bytef*>(input->data());
    stream.avail_in = static_cast<uInt>(offered);
    stream.next_out = reinterpret_cast<Bytef*>(buffer_.get());
    stream.avail_out = static_cast<uInt>(room);
    const int result = inflate(&stream, Z_NO_FLUSH);
    input->remove_prefix(offered - stream.avail_in);
    const size_t produced = room - stream.avail_out;
    if (result == Z_STREAM_END) {
      stream_ended_ = true;
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      // What decoded before the corrupt data is handed on first, wherever
      // the coded bytes were split; the next call fails.
      failed_ = true;
      if (produced == 0) return Fail(input);
    }
    if (produced > 0) {
      Hand(produced, input, decoded);
      return Status();
    }
    if (!stream_ended_ && (result == Z_BUF_ERROR || input->empty())) return Status();
  }
}

// Zero bytes after a gzip member are padding, which gzip(1) and zlib's own
// reader of gzip files skip (some servers pad a body to a block's size);
// nothing else may follow them.
Status ContentDecoder::TakePadding(std::string_view* input) {
  padded_ = true;
  if (input->find_first_not_of('\0') != std::string_view::npos) return Fail(input);
  input->remove_prefix(input->size());
  return Status();
}

void ContentDecoder::Hand(size_t produced, std::string_view* input, std::string_view* decoded) {
  size_t n = produced;
  if (n > max_bytes_ - decoded_bytes_) {
    n = max_bytes_ - decoded_bytes_;
    cut_ = true;
    input->remove_prefix(input->size());
  }
  decoded_bytes_ += n;
  *decoded = std::string_view(buffer_.get(), n);
}

Status ContentDecoder::Fail(std::string_view* input) {
  failed_ = true;
  input->remove_prefix(input->size());
  return Status::Response(ResponseFailure::kCorrupt);
}

}  // namespace kelvara
