#include "runtime/http_page_reader.h"


namespace kelvara {
namespace {

// Status lines longer than this are not status lines; only this much of the
// first head line is kept.
constexpr size_t kStatusLineKept = 64;

bool IsLineStop(char c) { return c == '\n' || c == '\0'; }

}  // namespace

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

HttpPageReader::HttpPageReader(size_t max_body_bytes) : max_body_bytes_(max_body_bytes) {}

bool HttpPageReader::Take(std::string_view bytes) {
  if (cut_) return false;
  if (!in_body_) TakeHead(bytes);
  if (in_body_) TakeBody(bytes);
  return !cut_;
}

void HttpPageReader::TakeHead(std::string_view& bytes) {
  while (!bytes.empty() && !in_body_) {
    const char c = bytes.front();
    bytes.remove_prefix(1);
    if (IsLineStop(c)) {
      EndHeadLine();
    } else if (c != '\r') {
      ++head_line_length_;
      if (!status_line_arrived_ && head_line_.size() < kStatusLineKept) head_line_ += c;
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
    status_line_arrived_ = true;
    status_ = StatusCodeOf(head_line_);
    head_line_.clear();
  }
  head_line_length_ = 0;
}

void HttpPageReader::TakeBody(std::string_view bytes) {
  if (body_bytes_ + bytes.size() > max_body_bytes_) {
    bytes = bytes.substr(0, max_body_bytes_ - body_bytes_);
    cut_ = true;
  }
  body_bytes_ += bytes.size();
  // Every byte is written, and the place moves on past all but the line ends.
  const size_t old = page_.size();
  page_.resize(old + bytes.size());
  char* out = page_.data() + old;
  size_t kept = 0;
  for (const char c : bytes) {
    out[kept] = c;
    kept += static_cast<size_t>(c != '\n' && c != '\r' && c != '\0');
  }
  page_.resize(old + kept);
}

}  // namespace kelvara
