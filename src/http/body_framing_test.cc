/*
 * Feeds written-out responses to the body framing and compares the whole outcome: the body's bytes
 * and how the framing ended. Each table row goes through one helper that repeats it for many ways
 * of splitting the input, so a result that depends on where a piece ends shows up as a failure.
 * For each split a new framing takes the pieces in order, then the close if the row asks for one,
 * and its final state is gathered into one value for comparison.
 */
#include "http/body_framing.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/fed_in_pieces.h"

namespace kelvara {
namespace {

using namespace std::string_literals;

// What a framing made of its input.
struct Framed {
  // The table rows fill these members by position and leave out trailing ones that are false.
  // Since all but the first are bool, a change of order would still compile and silently alter
  // what the rows expect.
  std::string body;
  bool complete = false;  // before the close, if any
  bool complete_at_end = false;
  bool cut_short = false;
  bool failed = false;
  bool after_end = false;
  friend bool operator==(const Framed&, const Framed&) = default;
};

// GoogleTest finds this by its name and uses it in failure messages; flags that are false print
// nothing.
void PrintTo(const Framed& f, std::ostream* out) {
  *out << ::testing::PrintToString(f.body) << (f.complete ? " complete" : "")
       << (f.complete_at_end ? " complete-at-end" : "") << (f.cut_short ? " cut-short" : "")
       << (f.failed ? " failed" : "") << (f.after_end ? " bytes-after-end" : "");
}

// Feeds the pieces to `framing`, each taken as the caller must (until it
// is empty), then the close when asked for. A call that takes nothing
// would be called forever: it fails the test instead.
Framed Frame(BodyFraming framing, const std::vector<std::string_view>& pieces, bool close) {
  Framed framed;
  for (std::string_view input : pieces) {
    while (!input.empty()) {
      const size_t before = input.size();
      std::string_view body;
      const Status status = framing.Take(&input, &body);
      // The loop does not stop at a failure: the remaining pieces are fed too, which checks that
      // later calls fail in the same way and add nothing to the body.
      if (!status.ok()) {
        EXPECT_EQ(status.response_failure(), ResponseFailure::kFraming);
        framed.failed = true;
      }
      framed.body += body;
      if (input.size() >= before) {
        ADD_FAILURE() << "no progress: " << before << " bytes left untaken";
        break;
      }
    }
  }
  // Read before the close, to tell a body that ended by its own framing from one that only the
  // close completed. After "0\r\nX: y" this is false, and the second reading is true.
  framed.complete = framing.Complete();
  if (close) framing.TakeClose();
  framed.complete_at_end = framing.Complete();
  framed.cut_short = framing.CutShort();
  framed.after_end = framing.BytesAfterEnd();
  return framed;
}

struct FramingCase {
  const char* what;
  // A function rather than an object, so that each split starts from a framing in its first state.
  std::function<BodyFraming()> make;
  std::string input;
  bool close;  // the connection closes after the input
  Framed expected;
};

// The input whole, cut in two at every place, and one byte at a time.
void ExpectAtEverySplit(const FramingCase& c) {
  SCOPED_TRACE(c.what);
  // The trace above names the row and the message here names the split, so a failure can be traced
  // to one exact feeding.
  for (const std::vector<std::string_view>& pieces : testing::EverySplit(c.input)) {
    EXPECT_EQ(Frame(c.make(), pieces, c.close), c.expected) << testing::HowSplit(pieces);
  }
}

BodyFraming Length(uint64_t n) { return BodyFraming::ByLength(n); }

TEST(BodyFramingTest, ByContentLength) {
  const auto five = [] { return Length(5); };
  const auto none = [] { return Length(0); };
  // Empty pieces never reach Take, so the rows without input show what a framing reports from its
  // start: complete for a length of 0, and cut short by the close for a length of 5.
  const FramingCase cases[] = {
      {"exactly the length", five, "hello", false, {"hello", true, true}},
      {"the close after the end changes nothing", five, "hello", true, {"hello", true, true}},
      {"shorter than its length", five, "hel", true, {"hel", false, false, true}},
      {"nothing but the close", five, "", true, {"", false, false, true}},
      {"not yet all there", five, "hel", false, {"hel"}},
      {"bytes after the end",
       five,
       "helloHTTP/1.1 200",
       false,
       {"hello", true, true, false, false, true}},
      {"no body", none, "", false, {"", true, true}},
      {"no body, bytes after", none, "x", false, {"", true, true, false, false, true}},
  };
  for (const FramingCase& c : cases) ExpectAtEverySplit(c);
  // A length past what any page holds is only a length.
  EXPECT_EQ(Frame(Length(~uint64_t{0}), {"abc"}, true), (Framed{"abc", false, false, true}));
}

TEST(BodyFramingTest, ByChunks) {
  const auto chunked = [] { return BodyFraming::Chunked(); };
  // In the row with leading zeros, "00a" is read as 10, "1F" as 1 * 16 + 15 = 31, and "000" as 0,
  // the last chunk. In the row whose data holds line ends, the 4 bytes are CR, LF, "0" and LF, so
  // that "0" must not be taken for a last chunk; the CR LF after it ends the chunk.
  const FramingCase cases[] = {
      {"two chunks",
       chunked,
       "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
       false,
       {"hello world", true, true}},
      {"line ends of LF alone", chunked, "5\nhello\n0\n\n", false, {"hello", true, true}},
      {"hex of both cases, leading zeros",
       chunked,
       "00a\r\n0123456789\r\n1F\r\n" + std::string(31, 'x') + "\r\n000\r\n\r\n",
       false,
       {"0123456789" + std::string(31, 'x'), true, true}},
      {"chunk extensions",
       chunked,
       "5;name=value\r\nhello\r\n3 ; a=\"q;x\"\r\nabc\r\n0;last\r\n\r\n",
       false,
       {"helloabc", true, true}},
      {"trailer fields",
       chunked,
       "5\r\nhello\r\n0\r\nExpires: never\r\nX-Sum: 1\n\r\n",
       false,
       {"hello", true, true}},
      {"a chunk's bytes are the body's, line ends and all",
       chunked,
       "4\r\n\r\n0\n\r\n0\r\n\r\n",
       false,
       {"\r\n0\n", true, true}},
      {"bytes after the end",
       chunked,
       "1\r\na\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n",
       false,
       {"a", true, true, false, false, true}},
      {"the close among the trailers: the body is whole",
       chunked,
       "1\r\na\r\n0\r\nX: y",
       true,
       {"a", false, true}},
      {"the close in a chunk's data", chunked, "5\r\nhel", true, {"hel", false, false, true}},
      {"the close in a size line", chunked, "5\r\nhello\r\n1", true, {"hello", false, false, true}},
      {"the close before any chunk", chunked, "", true, {"", false, false, true}},
      {"the largest size is only a size",
       chunked,
       "ffffffffffffffff\r\nab",
       true,
       {"ab", false, false, true}},
  };
  for (const FramingCase& c : cases) ExpectAtEverySplit(c);
}

TEST(BodyFramingTest, ChunksThatCannotBeReadFailAndTakeNothingMore) {
  const auto chunked = [] { return BodyFraming::Chunked(); };
  // Neither value is complete or cut short: a failed framing stays failed, whatever follows. The
  // second keeps "hello" because data handed out before the bad byte is not taken back.
  const Framed failed{"", false, false, false, true};
  const Framed failed_after_hello{"hello", false, false, false, true};
  // Sixteen digits fill 64 bits, so the first two rows fail at the digit after them; the zeros in
  // front do not count. In "0x5" the "0" is a valid digit and the "x" is refused. In "5 5" the
  // blank ends the number, so the second digit is refused. After "hello", the "!" stands where
  // only a line end may come.
  const FramingCase cases[] = {
      {"a size past 64 bits", chunked, "10000000000000000\r\n", false, failed},
      {"a size past 64 bits, leading zeros aside", chunked, "0000ffffffffffffffff0\r\n", false,
       failed},
      {"no size", chunked, "\r\nhello\r\n0\r\n\r\n", false, failed},
      {"not hex", chunked, "g\r\n", false, failed},
      {"a sign", chunked, "-1\r\n", false, failed},
      {"a prefix", chunked, "0x5\r\nhello\r\n", false, failed},
      {"a blank before the size", chunked, " 5\r\nhello\r\n", false, failed},
      {"two numbers", chunked, "5 5\r\nhello\r\n", false, failed},
      {"a CR without LF", chunked, "5\rhello\r\n", false, failed},
      {"data longer than its size", chunked, "5\r\nhello!\r\n0\r\n\r\n", false, failed_after_hello},
      {"a CR without LF after the data", chunked, "5\r\nhello\r\r\n", false, failed_after_hello},
      {"a CR without LF in the trailers' end", chunked, "5\r\nhello\r\n0\r\n\rX\r\n", false,
       failed_after_hello},
      // The close after a failure is no cut.
      {"closed after the failure", chunked, "5\r\nhello!", true, failed_after_hello},
  };
  for (const FramingCase& c : cases) ExpectAtEverySplit(c);
}

TEST(BodyFramingTest, UntilTheClose) {
  const auto until_close = [] { return BodyFraming::UntilClose(); };
  // The first input begins like a chunk and still has to come out unchanged, size line included.
  // Its `s` suffix keeps the bytes after the NUL, where a plain literal would be cut. Without a
  // close such a body is neither complete nor cut short.
  const FramingCase cases[] = {
      {"every byte up to the close",
       until_close,
       "5\r\nany\0thing"s,
       true,
       {"5\r\nany\0thing"s, false, true}},
      {"an empty body", until_close, "", true, {"", false, true}},
      {"no end before the close", until_close, "abc", false, {"abc"}},
  };
  for (const FramingCase& c : cases) ExpectAtEverySplit(c);
}

}  // namespace
}  // namespace kelvara
