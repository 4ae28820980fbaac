#ifndef KELVARA_HTTP_CONTENT_DECODER_H_
#define KELVARA_HTTP_CONTENT_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/status.h"

struct z_stream_s;

namespace kelvara {

// The content codings a page may come in (Content-Encoding).
enum class ContentCoding : uint8_t { kIdentity, kGzip, kDeflate };

// The coding of one name of a Content-Encoding list, in any case:
// "identity", "gzip" (or "x-gzip") and "deflate"; none for any other.
std::optional<ContentCoding> ContentCodingNamed(std::string_view name);

// Decodes a page's body from its content coding, piece by piece as the
// body's bytes arrive, and keeps at most `max_bytes` of what it decodes:
// past that the rest is not decoded (a body that inflates without end costs
// no more than the cap) and the page counts as cut.
//
// gzip is read as one or more gzip members, one after the other, as a
// gzip file may hold them, and zero bytes of padding after them, as gzip(1)
// reads them; deflate as a zlib stream, or as raw deflate data when its
// first two bytes are no zlib header (as some servers send it). Data that
// does not inflate, bytes after a deflate stream's end, after a gzip member
// that start no new member, or after padding, are corrupt. The identity
// coding hands the body on as it came.
//
// One object decodes one body, on one thread.
class ContentDecoder {
 public:
  ContentDecoder(ContentCoding coding, size_t max_bytes);
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // Takes coded bytes from the front of `*input` and sets `*decoded` to the
  // next bytes they decode to: for the identity coding a view into the
  // input, for the others a view into the decoder's buffer, valid until the
  // next call. `*decoded` comes back empty only once every byte of the
  // input has been taken and nothing more decodes from it: call again until
  // it does. Corrupt data gives ResponseFailure::kCorrupt, and so does
  // every later call; the input is then dropped, as it is once the cap has
  // been reached.
  Status Take(std::string_view* input, std::string_view* decoded);
  // The coded data ended after the bytes taken: if a compressed stream had
  // begun and not reached its end, the page was cut short.
  void TakeEnd();

  ContentCoding Coding() const { return coding_; }
  // True once the decoded bytes reached the cap with more to come.
  bool Cut() const { return cut_; }
  // True when the coded data ended within a compressed stream.
  bool CutShort() const { return cut_short_; }
  // The decoded bytes handed on so far.
  size_t DecodedBytes() const { return decoded_bytes_; }

 private:
  void TakeIdentity(std::string_view* input, std::string_view* decoded);
  Status Start(std::string_view* input);
  Status Inflate(std::string_view* input, std::string_view* decoded);
  Status TakePadding(std::string_view* input);
  void Hand(size_t produced, std::string_view* input, std::string_view* decoded);
  Status Fail(std::string_view* input);

  const ContentCoding coding_;
  const size_t max_bytes_;
  size_t decoded_bytes_ = 0;
  bool cut_ = false;
  bool cut_short_ = false;
  bool failed_ = false;
  // The inflate stream, made once the first coded byte arrives; its output
  // buffer.
  std::unique_ptr<z_stream_s> stream_;
  std::unique_ptr<char[]> buffer_;
  bool stream_ended_ = false;
  bool padded_ = false;  // zero bytes came after the last gzip member
  // deflate's first two bytes, held until both have come; then the part of
  // them not yet inflated.
  char deflate_header_[2] = {};
  size_t deflate_header_size_ = 0;
  std::string_view header_left_;
};

}  // namespace kelvara

#endif  // KELVARA_HTTP_CONTENT_DECODER_H_
