// Feeds an arbitrary response, cut into pieces at arbitrary places, to the
// response reader in both of its forms, and checks them against the plain
// line reading of a stream over the same bytes: the head skipped line by
// line up to its first empty line, then every line read and joined. The
// body kept in lines, read line by line, must give the same page text. A
// head past the reader's bounds (its bytes, or its fields: the lines after
// the first) fails the response, and only such a head.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "http/http_page_reader.h"
#include "io/stream.h"
#include "support/fed_in_pieces.h"

namespace {

using kelvara::Text;

using kelvara::fuzzing::Check;

// The response as a page stream would deliver it: every read stops at the
// end of a piece, and the data ends with the last byte.
class PieceStream : public kelvara::TStream {
 public:
  PieceStream(std::string bytes, std::vector<size_t> ends)
      : bytes_(std::move(bytes)), ends_(std::move(ends)) {}
  bool Eof() override { return pos_ == bytes_.size(); }
  int64_t Read(void* buffer, int64_t count) override {
    size_t end = bytes_.size();
    for (const size_t piece_end : ends_) {
      if (piece_end > pos_) {
        end = std::min(end, piece_end);
        break;
      }
    }
    const size_t n = std::min(static_cast<size_t>(count), end - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<int64_t>(n);
  }
  int64_t Write(const void*, int64_t count) override { return count; }
  size_t Offset() const { return pos_; }

 private:
  std::string bytes_;
  std::vector<size_t> ends_;
  size_t pos_ = 0;
};

// Every line of `stream` joined, the first always read.
std::string JoinedLines(kelvara::TStream& stream) {
  Text text;
  do {
    text += stream.ReadLine();
  } while (!stream.Eof());
  return kelvara::BytesFromText(text);
}

// The plain reading: the head skipped a line at a time up to the first
// empty line, then the lines joined until the end. Gives the page text and
// where the body began.
std::string PlainPage(const std::string& response, size_t* body_begin) {
  PieceStream stream(response, {});
  while (!stream.Eof()) {
    if (stream.ReadLine().empty()) break;
  }
  *body_begin = stream.Offset();
  return JoinedLines(stream);
}

// The header fields of `head`: its ended lines (at LF or NUL, CRs dropped)
// after the first, up to the first empty line.
size_t HeadFields(std::string_view head) {
  size_t lines = 0;
  size_t length = 0;
  for (const char c : head) {
    if (c == '\n' || c == '\0') {
      if (length == 0) break;
      ++lines;
      length = 0;
    } else if (c != '\r') {
      ++length;
    }
  }
  return lines > 0 ? lines - 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const bool capped = data.ConsumeBool();
  const size_t cap = capped ? data.ConsumeIntegralInRange<size_t>(0, 256) : kelvara::kMaxBodyBytes;
  std::vector<size_t> pieces(data.ConsumeIntegralInRange<size_t>(0, 8));
  for (size_t& piece : pieces) piece = data.ConsumeIntegralInRange<size_t>(0, 512);
  const std::string response = data.ConsumeRemainingBytesAsString();

  kelvara::HttpPageReader reader(cap);
  kelvara::testing::FeedInPieces(reader, response, pieces);
  kelvara::HttpPageReader lines(cap, kelvara::BodyForm::kLines);
  PieceStream line_stream(kelvara::testing::FeedInPieces(lines, response, pieces), pieces);
  Check(lines.Cut() == reader.Cut() && lines.InBody() == reader.InBody());
  Check(JoinedLines(line_stream) == reader.Page());

  size_t body_begin = 0;
  const std::string whole = PlainPage(response, &body_begin);
  const bool too_large =
      body_begin > kelvara::kMaxHeadBytes ||
      HeadFields(std::string_view(response).substr(0, body_begin)) > kelvara::kMaxHeadFields;
  Check(lines.Failure() == reader.Failure());
  Check(reader.Failure() ==
        (too_large ? kelvara::Status::Response(kelvara::ResponseFailure::kHeadTooLarge)
                   : kelvara::Status()));
  if (too_large) {
    Check(!reader.InBody() && reader.Page().empty() && !reader.Cut());
    return 0;
  }
  if (!reader.InBody()) {
    Check(reader.Page().empty() && whole.empty() && !reader.Cut());
    return 0;
  }
  const size_t body_size = response.size() - body_begin;
  Check(reader.Cut() == (body_size > cap));
  size_t ignored;
  const std::string expected =
      body_size > cap ? PlainPage(response.substr(0, body_begin + cap), &ignored) : whole;
  Check(reader.Page() == expected);
  return 0;
}
