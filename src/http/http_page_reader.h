#ifndef KELVARA_HTTP_HTTP_PAGE_READER_H_
#define KELVARA_HTTP_HTTP_PAGE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "http/body_framing.h"
#include "http/content_decoder.h"

namespace kelvara {

// No real wiki page comes near this; a body that grows past it is cut there.
inline constexpr size_t kMaxBodyBytes = size_t{16} << 20;
// The most a response's head may hold, the heads of interim answers (1xx)
// before it counted too: its bytes, line ends included, and its header
// fields. A head past either fails the response (curl takes 300 KiB of
// heads, Go's net/http 1 MiB by default; a real server sends a few KiB).
inline constexpr size_t kMaxHeadBytes = 256 * 1024;
inline constexpr size_t kMaxHeadFields = 256;

// What a reader keeps of the body: the page text, which is every line of
// the body joined to the next with nothing between them (the body without
// its CR, LF and NUL bytes); or nothing, the body's bytes of each piece
// being handed on as they came (FreshBody), for a stream that cuts its
// lines itself.
enum class BodyForm { kPageText, kLines };

// How a reader finds the body's end and what it makes of the body's bytes.
enum class ResponseMode {
  // The plain HTTP/1.0 exchange: the body is every byte up to the close, as
  // it came; no header but the status line, Location and Retry-After plays
  // a part.
  kUntilClose,
  // The HTTP/1.1 exchange of a kept connection: the body is framed by the
  // head (Transfer-Encoding: chunked, else Content-Length, else the close)
  // and decoded from its Content-Encoding (identity, gzip or deflate); the
  // cap counts the decoded bytes.
  kFramed,
};

// Reads an HTTP response as it arrives, in pieces of any size: the head is
// read up to its first empty line (a head line ends at LF or NUL, and every
// CR is dropped), then the body is kept in the form asked for, at most
// `max_body_bytes` of it. A head of more than kMaxHeadBytes bytes or
// kMaxHeadFields fields fails the response (ResponseFailure::kHeadTooLarge)
// as soon as it passes the bound; the rest is not read.
//
// In the kFramed mode the reader also reads the head's Content-Length,
// Transfer-Encoding, Content-Encoding and Connection (names in any case,
// values trimmed of blanks, several headers of a list joined), skips
// interim 1xx answers, and gives a 204 or 304 answer no body. Empty lines
// before the status line are skipped: a kept connection's stray line end
// is no answer. Its failures:
// two Content-Length headers (or one of two values), one that is no
// number, or a chunk that cannot be read (ResponseFailure::kFraming); a
// transfer coding other than chunked or a content coding other than those
// three (kUnknownCoding: the body is not kept); compressed data that does
// not inflate (kCorrupt).
//
// One reader reads one response, on one thread.
class HttpPageReader {
 public:
  explicit HttpPageReader(size_t max_body_bytes = kMaxBodyBytes,
                          BodyForm form = BodyForm::kPageText,
                          ResponseMode mode = ResponseMode::kUntilClose);

  // Takes the next bytes of the response. Returns false once the reader
  // takes no more: the body reached the cap, the response failed, or (in
  // the kFramed mode) it is complete. Bytes given after that are not
  // taken; after a complete response they are the peer's fault
  // (BytesAfterEnd()).
  bool Take(std::string_view bytes);
  // Room at the end of the page's own buffer for the response's next bytes
  // (kPageText), at most `most` bytes of it, the buffer grown for it: bytes
  // received there are kept where they lie, moved down over the head and
  // the line ends they drop, with no copy between. Empty when the bytes
  // must come through Take instead: the kLines form, a body in a content
  // coding (it inflates elsewhere), a body at its cap, a response over.
  // Valid until the next call on the reader.
  std::span<char> Room(size_t most);
  // Takes the first `count` bytes of the room Room gave, received there;
  // as Take otherwise.
  bool TakeInRoom(size_t count);
  // The server closed the connection after the bytes taken (a receive met
  // the end, with no failure): the end of a body that runs to the close;
  // in the kFramed mode, a response whose framing had not ended (or whose
  // head had begun and not ended) was cut short.
  void TakeClose();

  // The page text kept so far (kPageText), one byte per character.
  std::string_view Page() const { return std::string_view(page_).substr(0, page_size_); }
  std::string TakePage();
  // The body's bytes in the piece last taken (kLines), decoded: valid until
  // the next Take. In the kUntilClose mode a view into that piece.
  std::string_view FreshBody() const { return fresh_body_; }
  // For a piece that never came: no fresh body bytes.
  void ForgetFreshBody() { fresh_body_ = {}; }
  // True once the first line of the head has been ended.
  bool StatusLineArrived() const { return status_line_arrived_; }
  // The status code of that line ("HTTP/1.x NNN ..."); 0 when it has none.
  int Status() const { return status_; }
  // The status line's HTTP version, 10 * major + minor (10 for HTTP/1.0,
  // 11 for HTTP/1.1); 0 when it has none.
  int Version() const { return version_; }
  // The values of the first Location and Retry-After headers, blanks
  // trimmed; none when the head has no such header (or it was too long to
  // keep).
  const std::optional<std::string>& Location() const { return location_; }
  const std::optional<std::string>& RetryAfter() const { return retry_after_; }
  // The Content-Encoding (kFramed), for a report of a coding not known.
  const std::optional<std::string>& ContentEncoding() const { return content_encoding_; }
  bool InBody() const { return in_body_; }
  ResponseMode Mode() const { return mode_; }
  // True when the body reached the cap and was cut there.
  bool Cut() const { return cut_; }

  // True once the response has ended where its framing says: in the
  // kUntilClose mode at the close, in the kFramed mode at the body's end by
  // its length or chunks, or at the close for a body framed by neither.
  bool Complete() const { return complete_; }
  // True when the page came incomplete (kFramed): the connection closed
  // before the framing's end, or the compressed data ended before its end.
  bool CutShort() const { return cut_short_; }
  // Why the response could not be read; ok when it could.
  const kelvara::Status& Failure() const { return failure_; }
  // True when the connection may carry the next request: a complete
  // HTTP/1.1 response (kFramed) framed by its length or chunks, without
  // "Connection: close", not cut, not failed, with no byte after its end,
  // and without both Transfer-Encoding and Content-Length.
  bool KeepConnection() const;
  // True when bytes came after the complete response.
  bool BytesAfterEnd() const { return bytes_after_end_; }

 private:
  void TakeBytes(std::string_view bytes);
  void TakeHead(std::string_view& bytes);
  void EndHeadLine();
  void ReadStatusLine(std::string_view line);
  void KeepHeader(std::string_view line);
  void KeepFramingHeader(std::string_view name, std::string_view value);
  void NoteLongHeader(std::string_view line);
  void EndHead();
  void StartBody();
  bool ChooseFraming();
  bool ChooseCoding(ContentCoding* coding);
  void TakeBody(std::string_view bytes);
  void Decode(std::string_view body);
  void KeepPageText(std::string_view bytes);
  void GrowPage(size_t size);
  void KeepLines(std::string_view bytes, bool stable);
  void EndBody();
  void Fail(const kelvara::Status& failure);
  bool Over() const;

  size_t max_body_bytes_;
  BodyForm form_;
  ResponseMode mode_;
  bool in_body_ = false;
  bool cut_ = false;
  bool status_line_arrived_ = false;
  bool at_status_line_ = true;  // the next head line is a status line
  int status_ = 0;
  int version_ = 0;
  // The head line in progress, CRs dropped, and its whole length.
  std::string head_line_;
  size_t head_line_length_ = 0;
  // Of the heads so far, interim ones included.
  size_t head_bytes_ = 0;
  size_t head_fields_ = 0;
  std::optional<std::string> location_;
  std::optional<std::string> retry_after_;

  // The head's framing (kFramed).
  int content_lengths_ = 0;  // Content-Length headers
  std::optional<uint64_t> content_length_;
  std::optional<std::string> transfer_encoding_;
  std::optional<std::string> content_encoding_;
  bool connection_close_ = false;
  bool framing_header_lost_ = false;  // one too long to keep
  bool ends_at_close_ = false;
  bool length_ignored_ = false;

  std::optional<BodyFraming> framing_;
  std::unique_ptr<ContentDecoder> decoder_;
  bool complete_ = false;
  bool closed_ = false;
  bool cut_short_ = false;
  bool bytes_after_end_ = false;
  kelvara::Status failure_;

  // The page's buffer: its text is the first page_size_ bytes, the rest is
  // room for more. While the bytes taken lie in that room, the text is
  // written over them (in_room_).
  std::string page_;
  size_t page_size_ = 0;
  bool in_room_ = false;
  // The head's Content-Length (at most the cap): how large the buffer is
  // made once the head is read.
  size_t size_hint_ = 0;
  // A coded body's bytes that came into the room with the head: moved out
  // before they inflate over themselves.
  std::string spilled_;
  std::string_view fresh_body_;
  std::string lines_;  // the fresh body when it is not one view of the piece
};

}  // namespace kelvara

#endif  // KELVARA_HTTP_HTTP_PAGE_READER_H_
