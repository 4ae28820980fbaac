#include "net/http_page_reader.h"

#include <algorithm>

#include "base/line_ends.h"
#include "base/text.h"

namespace kelvara {
namespace {

// Head lines longer than this are neither a status line nor a header the
// reader keeps; only this much of a head line is held.
constexpr size_t kHeadLineKept = 2048;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The status code of a status line, or 0 when it is not one.
int StatusCodeOf(std::string_view line) {
  if (line.substr(0, 5) != "HTTP/") return 0;
  const size_t space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return 0;
  int code = 0;
  for (size_t i = space + 1; i < space + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    code = code * 10 + (line[i] - '0');
  }
  const bool ends = line.size() == space + 4 || line[space + 4] == ' ';
  return ends ? code : 0;
}

}  // namespace

HttpPageReader::HttpPageReader(size_t max_body_bytes, BodyForm form)
    : max_body_bytes_(max_body_bytes), form_(form) {}

bool HttpPageReader::Take(std::string_view bytes) {
  fresh_body_ = {};
  if (cut_) return false;
  if (!in_body_) TakeHead(bytes);
  if (in_body_) TakeBody(bytes);
  return !cut_;
}

void HttpPageReader::TakeHead(std::string_view& bytes) {
  while (!bytes.empty() && !in_body_) {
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
  // The first empty line ends the head, even before any status line.
  if (head_line_length_ == 0) {
    in_body_ = true;
    return;
  }
  if (!status_line_arrived_) {
    status_ = StatusCodeOf(head_line_);
  } else if (head_line_length_ <= kHeadLineKept) {
    KeepHeader(head_line_);
  }
  status_line_arrived_ = true;
  head_line_.clear();
  head_line_length_ = 0;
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
  }
}

void HttpPageReader::TakeBody(std::string_view bytes) {
  if (body_bytes_ + bytes.size() > max_body_bytes_) {
    bytes = bytes.substr(0, max_body_bytes_ - body_bytes_);
    cut_ = true;
  }
  body_bytes_ += bytes.size();
  if (form_ == BodyForm::kLines) {
    fresh_body_ = bytes;
    return;
  }
  const size_t old = page_.size();
  if (old + bytes.size() > page_.capacity()) {
    // Grow by doubling, but never past the cap: a page at the cap holds no
    // more than the cap.
    page_.reserve(std::min(std::max(2 * page_.capacity(), old + bytes.size()), max_body_bytes_));
  }
  page_.resize(old + bytes.size());
  page_.resize(old + CopyWithoutLineEnds(bytes, page_.data() + old));
}

}  // namespace kelvara
