/*
 * Runs a state machine over the bytes after a response's head and hands back the body's runs as
 * views, without copying. The data states take as many bytes as they can in one step; the states
 * for chunk sizes, line ends and trailers take one byte at a time, so a split anywhere only pauses
 * them. `remaining_` serves both as the count of data bytes to come and as the chunk size being
 * read, and has to be 0 when a size line starts.
 */
#include "http/body_framing.h"

#include <limits>

#include "base/text.h"

namespace kelvara {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

BodyFraming BodyFraming::ByLength(uint64_t length) {
  // A length of 0 has to start in kDone: kLength counts on at least one byte to come, or a call
  // would take nothing and the caller would loop.
  return BodyFraming(length == 0 ? State::kDone : State::kLength, length);
}

BodyFraming BodyFraming::Chunked() { return BodyFraming(State::kChunkSize); }

BodyFraming BodyFraming::UntilClose() { return BodyFraming(State::kUntilClose); }

BodyFraming::BodyFraming(State state, uint64_t remaining) : state_(state), remaining_(remaining) {}

Status BodyFraming::Take(std::string_view* input, std::string_view* body) {
  *body = {};
  while (!input->empty()) {
    bool ok = true;
    switch (state_) {
      case State::kDone:
        bytes_after_end_ = true;
        input->remove_prefix(input->size());
        return Status();
      case State::kFailed:
        input->remove_prefix(input->size());
        return Status::Response(ResponseFailure::kFraming);
      case State::kLength:
      case State::kUntilClose:
      // Returns past the shared step below, since TakeData has already removed its bytes.
      case State::kChunkData: *body = TakeData(input); return Status();
      case State::kChunkSize: ok = TakeChunkSize(input->front()); break;
      case State::kChunkExtension: ok = TakeChunkExtension(input->front()); break;
      case State::kChunkDataEnd: ok = TakeChunkDataEnd(input->front()); break;
      case State::kTrailerLineStart:
      case State::kTrailerLine: ok = TakeTrailer(input->front()); break;
    }
    input->remove_prefix(1);
    // The loop goes on, so the failed state drops the rest of this input.
    if (!ok) state_ = State::kFailed;
  }
  return state_ == State::kFailed ? Status::Response(ResponseFailure::kFraming) : Status();
}

void BodyFraming::TakeClose() {
  switch (state_) {
    case State::kUntilClose:
    case State::kTrailerLineStart:
    case State::kTrailerLine: state_ = State::kDone; break;
    case State::kDone:
    case State::kFailed: break;
    default: cut_short_ = true;
  }
}

std::string_view BodyFraming::TakeData(std::string_view* input) {
  size_t n = input->size();
  if (state_ != State::kUntilClose && remaining_ < n) n = static_cast<size_t>(remaining_);
  const std::string_view data = input->substr(0, n);
  input->remove_prefix(n);
  if (state_ == State::kUntilClose) return data;
  remaining_ -= n;
  // Reaching 0 here also leaves the count ready for the next chunk's digits.
  if (remaining_ == 0) state_ = state_ == State::kLength ? State::kDone : State::kChunkDataEnd;
  return data;
}

// The chunk size's line: hexadecimal digits, blanks, then a chunk
// extension after ";" or the line's end.
bool BodyFraming::TakeChunkSize(char c) {
  const int digit = HexDigitValue(c);
  if (digit >= 0) {
    // Checked before the shift, which would push the top four bits out. Leading zeros keep the
    // value at 0 and never trip it.
    if (size_ended_ || remaining_ > (std::numeric_limits<uint64_t>::max() >> 4)) return false;
    remaining_ = remaining_ << 4 | static_cast<uint64_t>(digit);
    size_digits_ = true;
    return true;
  }
  if (!size_digits_) return false;
  if (IsBlank(c)) {
    size_ended_ = true;
    return true;
  }
  if (c != ';' && c != '\r' && c != '\n') return false;
  state_ = State::kChunkExtension;
  // A line end is the extension state's work, so the same byte is handed on at once; Take removes
  // it after both have seen it.
  return c == ';' || TakeChunkExtension(c);
}

// Up to the chunk size line's end; the extension itself is skipped.
bool BodyFraming::TakeChunkExtension(char c) {
  if (saw_cr_ && c != '\n') return false;
  if (c == '\r') {
    saw_cr_ = true;
    return true;
  }
  if (c != '\n') return true;
  saw_cr_ = false;
  size_digits_ = false;
  size_ended_ = false;
  // A size of 0 marks the last chunk, which has no data and no line end after it.
  state_ = remaining_ == 0 ? State::kTrailerLineStart : State::kChunkData;
  return true;
}

bool BodyFraming::TakeChunkDataEnd(char c) {
  if (c == '\r' && !saw_cr_) {
    saw_cr_ = true;
    return true;
  }
  if (c != '\n') return false;
  saw_cr_ = false;
  state_ = State::kChunkSize;
  return true;
}

// Trailer fields are skipped line by line; an empty line ends them and the
// body.
bool BodyFraming::TakeTrailer(char c) {
  if (state_ == State::kTrailerLine) {
    if (c == '\n') state_ = State::kTrailerLineStart;
    return true;
  }
  if (c == '\r' && !saw_cr_) {
    saw_cr_ = true;
    return true;
  }
  if (c == '\n') {
    state_ = State::kDone;
    return true;
  }
  // A CR at the start of a line can only belong to the empty line that ends the trailers.
  if (saw_cr_) return false;
  state_ = State::kTrailerLine;
  return true;
}

}  // namespace kelvara
