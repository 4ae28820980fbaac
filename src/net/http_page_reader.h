#ifndef KELVARA_NET_HTTP_PAGE_READER_H_
#define KELVARA_NET_HTTP_PAGE_READER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvara {

// No real wiki page comes near this; a body that grows past it is cut there.
inline constexpr size_t kMaxBodyBytes = size_t{16} << 20;

// What a reader keeps of the body: the page text, which is every line of
// the body joined to the next with nothing between them (the body without
// its CR, LF and NUL bytes); or nothing, the body's bytes of each piece
// being handed on as they came (FreshBody), for a stream that cuts its
// lines itself.
enum class BodyForm { kPageText, kLines };

// Reads an HTTP/1.0 response as it arrives, in pieces of any size: the head
// is skipped up to its first empty line (a head line ends at LF or NUL, and
// every CR is dropped), then the body is kept in the form asked for.
class HttpPageReader {
 public:
  explicit HttpPageReader(size_t max_body_bytes = kMaxBodyBytes,
                          BodyForm form = BodyForm::kPageText);

  // Takes the next bytes of the response. Returns false once the body has
  // reached the cap: the rest of the response is not taken.
  bool Take(std::string_view bytes);

  // The page text kept so far (kPageText), one byte per character.
  const std::string& Page() const { return page_; }
  std::string TakePage() { return std::move(page_); }
  // The body's bytes in the piece last taken (kLines): a view into that
  // piece, valid until the next Take.
  std::string_view FreshBody() const { return fresh_body_; }
  // For a piece that never came: no fresh body bytes.
  void ForgetFreshBody() { fresh_body_ = {}; }
  // True once the first line of the head has been ended.
  bool StatusLineArrived() const { return status_line_arrived_; }
  // The status code of that line ("HTTP/1.x NNN ..."); 0 when it has none.
  int Status() const { return status_; }
  // The values of the first Location and Retry-After headers, blanks
  // trimmed; none when the head has no such header (or it was too long to
  // keep).
  const std::optional<std::string>& Location() const { return location_; }
  const std::optional<std::string>& RetryAfter() const { return retry_after_; }
  bool InBody() const { return in_body_; }
  // True when the body reached the cap and was cut there.
  bool Cut() const { return cut_; }

 private:
  void TakeHead(std::string_view& bytes);
  void TakeBody(std::string_view bytes);
  void EndHeadLine();
  void KeepHeader(std::string_view line);

  size_t max_body_bytes_;
  BodyForm form_;
  size_t body_bytes_ = 0;
  bool in_body_ = false;
  bool cut_ = false;
  bool status_line_arrived_ = false;
  int status_ = 0;
  // The head line in progress, CRs dropped, and its whole length.
  std::string head_line_;
  size_t head_line_length_ = 0;
  std::optional<std::string> location_;
  std::optional<std::string> retry_after_;
  std::string page_;
  std::string_view fresh_body_;
};

}  // namespace kelvara

#endif  // KELVARA_NET_HTTP_PAGE_READER_H_
