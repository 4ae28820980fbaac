#ifndef KELVARA_HTTP_BODY_FRAMING_H_
#define KELVARA_HTTP_BODY_FRAMING_H_

#include <cstdint>
#include <string_view>

#include "base/status.h"

namespace kelvara {

// Finds where the body of one HTTP/1.1 response ends among the bytes that
// follow its head on the connection, and which of them are the body's:
// by a Content-Length, by chunks (Transfer-Encoding: chunked), or by the
// close of the connection when the head gives neither.
//
// The bytes may come in pieces of any size, split anywhere. A chunked body
// may carry chunk extensions (skipped) and trailer fields after its last
// chunk (skipped too); a chunk size or a chunk's end that cannot be read,
// and a chunk size past 64 bits, are a failure. A line ends at CR LF or at
// LF alone.
//
// One object frames one body, on one thread.
class BodyFraming {
 public:
  // A body of exactly `length` bytes; one of 0 is complete at once.
  static BodyFraming ByLength(uint64_t length);
  static BodyFraming Chunked();
  // A body that runs to the close of the connection.
  static BodyFraming UntilClose();

  // Takes bytes from the front of `*input`, up to the end of the next run
  // of the body's bytes among them, and sets `*body` to that run: a view
  // into the input, empty when the bytes taken held none. Call it again
  // while `*input` is not empty. Bytes that come once the body is complete
  // are all taken and dropped (the peer sent more than one response's
  // worth: BytesAfterEnd()). A framing that cannot be read gives a
  // ResponseFailure::kFraming, and so does every later call; the input is
  // then dropped.
  Status Take(std::string_view* input, std::string_view* body);
  // The connection closed after the bytes taken: the end of a body that
  // runs to the close, and for the others the sign that it was cut short,
  // unless it was already complete. A chunked body closed among its
  // trailer fields is whole, and counts as complete.
  void TakeClose();

  // True once the body's end has arrived.
  bool Complete() const { return state_ == State::kDone; }
  // True when the connection closed before the body's end.
  bool CutShort() const { return cut_short_; }
  // True when bytes came after the body's end.
  bool BytesAfterEnd() const { return bytes_after_end_; }

 private:
  enum class State {
    kLength,            // `remaining_` bytes of the body to come
    kUntilClose,        // every byte is the body's, up to the close
    kChunkSize,         // the hexadecimal digits of a chunk's size
    kChunkExtension,    // after the size, up to the line's end
    kChunkData,         // `remaining_` bytes of the chunk to come
    kChunkDataEnd,      // the line end after a chunk's data
    kTrailerLineStart,  // a trailer field's line, or the empty line that ends them
    kTrailerLine,       // within a trailer field's line
    kFailed,
    kDone,
  };

  explicit BodyFraming(State state, uint64_t remaining = 0);

  std::string_view TakeData(std::string_view* input);
  bool TakeChunkSize(char c);
  bool TakeChunkExtension(char c);
  bool TakeChunkDataEnd(char c);
  bool TakeTrailer(char c);

  State state_;
  uint64_t remaining_;
  bool size_digits_ = false;  // the chunk size's line has a digit so far
  bool size_ended_ = false;   // blanks came after the chunk size's digits
  bool saw_cr_ = false;       // a CR came that must be followed by LF
  bool cut_short_ = false;
  bool bytes_after_end_ = false;
};

}  // namespace kelvara

#endif  // KELVARA_HTTP_BODY_FRAMING_H_
