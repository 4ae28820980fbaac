#include "http/http_page_reader.h"

#include <algorithm>

#include "base/line_ends.h"
#include "base/text.h"

namespace kelvara {
namespace {

// Head lines longer than this are neither a status line nor a header the
// reader keeps; only this much of a head line is held.
constexpr size_t kHeadLineKept = 2048;

// The room for a response's first receive, before its head tells the
// body's length; and the room a body of no known length grows by, the
// buffer doubled when none is left.
constexpr size_t kFirstRoom = 64 * 1024;
constexpr size_t kLeastRoom = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The status code of a status line, or 0 when it is not one.
int StatusCodeOf(std::string_view line) {
  if (line.substr(0, 5) != "HTTP/") return 0;
  const size_t space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return 0;
  int code = 0;
  for (size_t i = space + 1; i < space + 4; ++i) {
    if (!IsDigit(line[i])) return 0;
    code = code * 10 + (line[i] - '0');
  }
  const bool ends = line.size() == space + 4 || line[space + 4] == ' ';
  return ends ? code : 0;
}

// The version of a status line "HTTP/D.D ...", 10 * major + minor; 0 when
// it has none.
int VersionOf(std::string_view line) {
  if (line.size() < 9 || line.substr(0, 5) != "HTTP/" || !IsDigit(line[5]) || line[6] != '.' ||
      !IsDigit(line[7]) || line[8] != ' ') {
    return 0;
  }
  return (line[5] - '0') * 10 + (line[7] - '0');
}

// Calls `each` with every item of a header's comma-separated list, trimmed;
// empty items are left out.
template <typename Each>
void ForEachItem(std::string_view list, Each each) {
  while (!list.empty()) {
    const size_t comma = std::min(list.find(','), list.size());
    const std::string_view item = Trimmed(list.substr(0, comma));
    if (!item.empty()) each(item);
    list.remove_prefix(std::min(comma + 1, list.size()));
  }
}

// Joins a further header's value to a list kept from the earlier ones.
void JoinItems(std::optional<std::string>* list, std::string_view value) {
  if (!*list) {
    *list = std::string(value);
  } else {
    list->value().append(", ").append(value);
  }
}

bool IsFramingHeader(std::string_view name) {
  return EqualIgnoringCase(name, "content-length") ||
         EqualIgnoringCase(name, "transfer-encoding") ||
         EqualIgnoringCase(name, "content-encoding");
}

}  // namespace

HttpPageReader::HttpPageReader(size_t max_body_bytes, BodyForm form, ResponseMode mode)
    : max_body_bytes_(max_body_bytes), form_(form), mode_(mode) {}

bool HttpPageReader::Take(std::string_view bytes) {
  TakeBytes(bytes);
  return !Over();
}

std::span<char> HttpPageReader::Room(size_t most) {
  if (form_ != BodyForm::kPageText || Over() || closed_) return {};
  if (!in_body_) {
    GrowPage(kFirstRoom);
  } else {
    if (!decoder_ || decoder_->Coding() != ContentCoding::kIdentity) return {};
    const size_t decoded = decoder_->DecodedBytes();
    const size_t cap_left = max_body_bytes_ - decoded;
    if (cap_left == 0) return {};
    const size_t free = page_.size() - page_size_;
    if (size_hint_ > decoded) {
      // Room for the rest the head announced, and a byte more to meet the
      // close (or a byte too many) in: the buffer is grown once, to its
      // size.
      const size_t wanted = std::min(size_hint_ - decoded + 1, cap_left);
      if (free < wanted) page_.resize(page_size_ + wanted);
    } else if (free == 0) {
      GrowPage(page_size_ + std::min(kLeastRoom, cap_left));
    }
  }
  return {page_.data() + page_size_, std::min(page_.size() - page_size_, most)};
}

bool HttpPageReader::TakeInRoom(size_t count) {
  in_room_ = true;
  TakeBytes(std::string_view(page_.data() + page_size_, count));
  in_room_ = false;
  return !Over();
}

void HttpPageReader::TakeBytes(std::string_view bytes) {
  fresh_body_ = {};
  if (Over()) {
    if (complete_ && !bytes.empty()) bytes_after_end_ = true;
    return;
  }
  if (!in_body_) TakeHead(bytes);
  if (in_body_ && in_room_ && !bytes.empty() && decoder_ &&
      decoder_->Coding() != ContentCoding::kIdentity) {
    // The body's first coded bytes came with the head: what they inflate to
    // would be written over those not inflated yet.
    spilled_.assign(bytes);
    bytes = spilled_;
    in_room_ = false;
  }
  if (in_body_) TakeBody(bytes);
}

std::string HttpPageReader::TakePage() {
  page_.resize(page_size_);
  page_size_ = 0;
  return std::move(page_);
}

void HttpPageReader::TakeClose() {
  if (closed_) return;
  closed_ = true;
  if (mode_ == ResponseMode::kFramed && !in_body_ && status_line_arrived_) cut_short_ = true;
  if (!in_body_ || Over()) return;
  framing_->TakeClose();
  if (framing_->Complete()) {
    EndBody();
  } else if (framing_->CutShort()) {
    cut_short_ = true;
  }
}

bool HttpPageReader::KeepConnection() const {
  return mode_ == ResponseMode::kFramed && complete_ && !closed_ && version_ >= 11 &&
         version_ < 20 && !connection_close_ && !ends_at_close_ && !length_ignored_ &&
         !bytes_after_end_ && failure_.ok() && !cut_;
}

bool HttpPageReader::Over() const {
  return cut_ || !failure_.ok() || (mode_ == ResponseMode::kFramed && complete_);
}

void HttpPageReader::TakeHead(std::string_view& bytes) {
  while (!bytes.empty() && !in_body_ && failure_.ok()) {
    if (++head_bytes_ > kMaxHeadBytes) {
      Fail(kelvara::Status::Response(ResponseFailure::kHeadTooLarge));
      return;
    }
    const char c = bytes.front();
    bytes.remove_prefix(1);
    if (c == '\n' || c == '\0') {
      EndHeadLine();
    } else if (c != '\r') {
      ++head_line_length_;
      if (head_line_.size() < kHeadLineKept) head_line_ += c;
    }
  }
}

void HttpPageReader::EndHeadLine() {
  if (head_line_length_ == 0) {
    // A stray line end before a kept connection's answer is skipped; the
    // plain exchange ends the head at the first empty line, even before any
    // status line.
    if (mode_ == ResponseMode::kFramed && at_status_line_) return;
    EndHead();
    return;
  }
  if (!at_status_line_ && ++head_fields_ > kMaxHeadFields) {
    Fail(kelvara::Status::Response(ResponseFailure::kHeadTooLarge));
    return;
  }
  if (at_status_line_) {
    ReadStatusLine(head_line_);
  } else if (head_line_length_ <= kHeadLineKept) {
    KeepHeader(head_line_);
  } else if (mode_ == ResponseMode::kFramed) {
    NoteLongHeader(head_line_);
  }
  head_line_.clear();
  head_line_length_ = 0;
}

void HttpPageReader::ReadStatusLine(std::string_view line) {
  status_ = StatusCodeOf(line);
  version_ = VersionOf(line);
  status_line_arrived_ = true;
  at_status_line_ = false;
}

void HttpPageReader::KeepHeader(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = Trimmed(line.substr(colon + 1));
  if (EqualIgnoringCase(name, "location") && !location_) {
    location_ = std::string(value);
  } else if (EqualIgnoringCase(name, "retry-after") && !retry_after_) {
    retry_after_ = std::string(value);
  } else if (mode_ == ResponseMode::kFramed) {
    KeepFramingHeader(name, value);
  } else if (EqualIgnoringCase(name, "content-length")) {
    // Only as the page's likely size: the body runs to the close.
    size_hint_ = static_cast<size_t>(
        std::min<uint64_t>(DecimalValue(value, 18).value_or(0), max_body_bytes_));
  }
}

void HttpPageReader::KeepFramingHeader(std::string_view name, std::string_view value) {
  if (EqualIgnoringCase(name, "content-length")) {
    ++content_lengths_;
    // Digits only, at most 18 of them.
    content_length_ = DecimalValue(value, 18);
    size_hint_ =
        static_cast<size_t>(std::min<uint64_t>(content_length_.value_or(0), max_body_bytes_));
  } else if (EqualIgnoringCase(name, "transfer-encoding")) {
    JoinItems(&transfer_encoding_, value);
  } else if (EqualIgnoringCase(name, "content-encoding")) {
    JoinItems(&content_encoding_, value);
  } else if (EqualIgnoringCase(name, "connection")) {
    ForEachItem(value, [this](std::string_view item) {
      if (EqualIgnoringCase(item, "close")) connection_close_ = true;
    });
  }
}

// A header too long to keep: one that frames or codes the body leaves the
// body unreadable; a Connection header, the connection unkept.
void HttpPageReader::NoteLongHeader(std::string_view line) {
  const std::string_view name = line.substr(0, line.find(':'));
  if (IsFramingHeader(name)) framing_header_lost_ = true;
  if (EqualIgnoringCase(name, "connection")) connection_close_ = true;
}

void HttpPageReader::EndHead() {
  const bool interim = status_ >= 100 && status_ < 200 && status_ != 101;
  if (mode_ == ResponseMode::kFramed && interim) {
    // An interim answer (100 Continue, 103 Early Hints): the answer itself
    // follows with a head of its own. The heads' bounds count them all.
    // The page's buffer stays, the bytes that follow in it with it.
    const size_t head_bytes = head_bytes_;
    const size_t head_fields = head_fields_;
    const bool in_room = in_room_;
    std::string page = std::move(page_);
    *this = HttpPageReader(max_body_bytes_, form_, mode_);
    status_line_arrived_ = true;
    head_bytes_ = head_bytes;
    head_fields_ = head_fields;
    in_room_ = in_room;
    page_ = std::move(page);
    return;
  }
  in_body_ = true;
  StartBody();
}

void HttpPageReader::StartBody() {
  ContentCoding coding = ContentCoding::kIdentity;
  if (mode_ == ResponseMode::kUntilClose) {
    framing_ = BodyFraming::UntilClose();
  } else if (!ChooseFraming() || !ChooseCoding(&coding)) {
    return;
  }
  decoder_ = std::make_unique<ContentDecoder>(coding, max_body_bytes_);
  if (framing_->Complete()) EndBody();
}

// The body's framing by the head (kFramed); false, with the failure, when
// the head frames it in no way that can be read.
bool HttpPageReader::ChooseFraming() {
  if (status_ == 101 || framing_header_lost_) {
    Fail(kelvara::Status::Response(ResponseFailure::kFraming));
    return false;
  }
  if (status_ == 204 || status_ == 304) {
    framing_ = BodyFraming::ByLength(0);
    return true;
  }
  if (transfer_encoding_) {
    // Chunks win over a length, but such a head might frame the body
    // differently for another reader: the connection is not kept.
    bool chunked_only = false;
    int items = 0;
    ForEachItem(*transfer_encoding_, [&](std::string_view item) {
      chunked_only = ++items == 1 && EqualIgnoringCase(item, "chunked");
    });
    if (!chunked_only) {
      Fail(kelvara::Status::Response(ResponseFailure::kUnknownCoding));
      return false;
    }
    length_ignored_ = content_lengths_ > 0;
    framing_ = BodyFraming::Chunked();
    return true;
  }
  if (content_lengths_ > 0) {
    if (content_lengths_ > 1 || !content_length_) {
      Fail(kelvara::Status::Response(ResponseFailure::kFraming));
      return false;
    }
    framing_ = BodyFraming::ByLength(*content_length_);
    return true;
  }
  ends_at_close_ = true;
  framing_ = BodyFraming::UntilClose();
  return true;
}

// The body's content coding (kFramed): one coding besides identity at
// most; false, with the failure, for any other.
bool HttpPageReader::ChooseCoding(ContentCoding* coding) {
  if (!content_encoding_) return true;
  int codings = 0;
  bool known = true;
  ForEachItem(*content_encoding_, [&](std::string_view item) {
    const std::optional<ContentCoding> named = ContentCodingNamed(item);
    if (named == ContentCoding::kIdentity) return;
    known = known && named && ++codings == 1;
    if (named) *coding = *named;
  });
  if (!known) {
    Fail(kelvara::Status::Response(ResponseFailure::kUnknownCoding));
    return false;
  }
  return true;
}

void HttpPageReader::TakeBody(std::string_view bytes) {
  while (!bytes.empty() && !cut_ && failure_.ok()) {
    std::string_view body;
    const kelvara::Status framed = framing_->Take(&bytes, &body);
    if (!framed.ok()) {
      Fail(framed);
      return;
    }
    if (!body.empty()) Decode(body);
    // A body cut at the cap or failed has no end of its own.
    if (cut_ || !failure_.ok()) return;
    if (framing_->Complete() && !complete_) EndBody();
  }
  if (framing_ && framing_->BytesAfterEnd()) bytes_after_end_ = true;
}

void HttpPageReader::Decode(std::string_view body) {
  // The identity coding hands on views of the piece itself.
  const bool stable = decoder_->Coding() == ContentCoding::kIdentity;
  std::string_view decoded;
  do {
    const kelvara::Status status = decoder_->Take(&body, &decoded);
    if (!status.ok()) {
      Fail(status);
      return;
    }
    if (form_ == BodyForm::kLines) {
      KeepLines(decoded, stable);
    } else {
      KeepPageText(decoded);
    }
  } while (!decoded.empty());
  if (decoder_->Cut()) cut_ = true;
}

// The bytes in the page's room are moved down in place; others are copied
// in, the buffer grown for them first.
void HttpPageReader::KeepPageText(std::string_view bytes) {
  if (!in_room_) GrowPage(page_size_ + bytes.size());
  page_size_ += CopyWithoutLineEnds(bytes, page_.data() + page_size_);
}

// Makes the buffer at least `size` bytes, by doubling, but never past the
// cap unless `size` is (a page at the cap holds no more than the cap).
void HttpPageReader::GrowPage(size_t size) {
  if (size <= page_.size()) return;
  page_.resize(std::min(std::max(2 * page_.size(), size), std::max(size, max_body_bytes_)));
}

// The fresh body is a view of the piece where it can be (one run of the
// piece's own bytes), else a copy.
void HttpPageReader::KeepLines(std::string_view bytes, bool stable) {
  if (bytes.empty()) return;
  if (fresh_body_.empty() && stable) {
    fresh_body_ = bytes;
    return;
  }
  if (fresh_body_.data() != lines_.data()) lines_.assign(fresh_body_);
  lines_.append(bytes);
  fresh_body_ = lines_;
}

void HttpPageReader::EndBody() {
  complete_ = true;
  decoder_->TakeEnd();
  if (decoder_->CutShort()) cut_short_ = true;
}

void HttpPageReader::Fail(const kelvara::Status& failure) {
  if (failure_.ok()) failure_ = failure;
}

}  // namespace kelvara
