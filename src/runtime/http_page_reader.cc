#include "runtime/http_page_reader.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KELVARA_RUNTIME_SSE2 1
#endif


namespace kelvara {
namespace {

// Status lines longer than this are not status lines; only this much of the
// first head line is kept.
constexpr size_t kStatusLineKept = 64;

bool IsLineStop(char c) { return c == '\n' || c == '\0'; }

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

// True when one of the eight bytes of `word` is zero.
bool HasZeroByte(uint64_t word) { return ((word - kOnes) & ~word & kHighBits) != 0; }

bool HasLineEndByte(uint64_t word) {
  return HasZeroByte(word) || HasZeroByte(word ^ (kOnes * '\n')) ||
         HasZeroByte(word ^ (kOnes * '\r'));
}

// The length of the run at the start of `in` (at most `size` bytes) that
// holds no CR, LF or NUL, found sixteen bytes at a time with SSE2 (every
// x86-64 processor has it), eight at a time in a 64-bit word elsewhere; it
// may stop short of the first line end, never past it.
size_t PlainRun(const char* in, size_t size) {
  size_t i = 0;
#ifdef KELVARA_RUNTIME_SSE2
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i nul = _mm_setzero_si128();
  for (; i + 16 <= size; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)),
        _mm_cmpeq_epi8(chunk, nul));
    if (_mm_movemask_epi8(stops) != 0) return i;
  }
#endif
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, in + i, 8);
    if (HasLineEndByte(word)) return i;
  }
  return i;
}

// Copies `bytes` to `out` without their CR, LF and NUL bytes; gives the
// number of bytes written. Runs without a line end go in one copy.
size_t CopyWithoutLineEnds(std::string_view bytes, char* out) {
  const char* in = bytes.data();
  const size_t size = bytes.size();
  size_t kept = 0;
  size_t i = 0;
  while (i < size) {
    const size_t run = PlainRun(in + i, size - i);
    std::memcpy(out + kept, in + i, run);
    kept += run;
    i += run;
    // Byte by byte up to and past the next line end (or to the end).
    for (const size_t stop = std::min(size, i + 16); i < stop;) {
      const char c = in[i++];
      out[kept] = c;
      if (c == '\n' || c == '\r' || c == '\0') break;
      ++kept;
    }
  }
  return kept;
}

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
  const size_t old = page_.size();
  if (old + bytes.size() > page_.capacity()) {
    // Grow by doubling, but never past the cap: a page at the cap holds no
    // more than the cap.
    page_.reserve(std::min(std::max(2 * page_.capacity(), old + bytes.size()), max_body_bytes_));
  }
  page_.resize(old + bytes.size());
  const size_t kept = CopyWithoutLineEnds(bytes, page_.data() + old);
  page_.resize(old + kept);
}

}  // namespace kelvara
