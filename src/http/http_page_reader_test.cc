#include "http/http_page_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/compressed.h"
#include "support/fed_in_pieces.h"

namespace kelvara {
namespace {

using namespace std::string_literals;

struct ReadCase {
  std::string response;
  std::string page;
  int status;
  bool status_line;
  bool in_body;
};

using testing::Feeding;
using testing::FeedIntoRoom;

// Feeds `response` to a reader in two pieces split at `split`, handed to
// Take or received into the reader's room.
HttpPageReader ReadSplit(const std::string& response, size_t split, size_t cap = kMaxBodyBytes,
                         Feeding feeding = Feeding::kTake) {
  HttpPageReader reader(cap);
  const std::vector<std::string_view> pieces = {std::string_view(response).substr(0, split),
                                                std::string_view(response).substr(split)};
  if (feeding == Feeding::kIntoRoom) {
    FeedIntoRoom(reader, pieces);
  } else {
    for (const std::string_view piece : pieces) reader.Take(piece);
  }
  return reader;
}

constexpr Feeding kFeedings[] = {Feeding::kTake, Feeding::kIntoRoom};

TEST(HttpPageReaderTest, PageTextIsTheBodyWithoutLineEndsWhereverTheBytesAreSplit) {
  const ReadCase cases[] = {
      {"HTTP/1.0 200 OK\r\nServer: x\r\n\r\n<p>a</p>\r\n<p>b</p>", "<p>a</p><p>b</p>", 200, true,
       true},
      // LF-only head lines; a head line of a lone CR ends the head.
      {"HTTP/1.1 404 Not Found\nA: b\n\r\nbody\n", "body", 404, true, true},
      // NUL ends a line like LF, in the head and in the body; CRs vanish.
      {"HTTP/1.0 301 Moved\0\0a\rb\0c\r\r\nd"s, "abcd", 301, true, true},
      {"HTTP/1.0 200 OK\r\n\r\n", "", 200, true, true},
      // A head that never ends leaves no page.
      {"HTTP/1.0 200 OK\r\nServer: x\r\n<p>never</p>", "", 200, true, false},
      // Cut before the status line's end: no status line arrived.
      {"HTTP/1.0 200", "", 0, false, false},
      {"", "", 0, false, false},
      // An empty first line ends the head before any status line.
      {"\r\nbody", "body", 0, false, true},
      {"garbage line\n\nbody", "body", 0, true, true},
      {"HTTP/1.0 2000 OK\n\nx", "x", 0, true, true},
      {"HTTP/1.0 200\n\nx", "x", 200, true, true},
      // Bytes of 128 and more pass unchanged.
      {"HTTP/1.0 200 OK\n\n\xC3\xA9\xE9\xFF", "\xC3\xA9\xE9\xFF", 200, true, true},
  };
  for (const ReadCase& c : cases) {
    for (size_t split = 0; split <= c.response.size(); ++split) {
      for (const Feeding feeding : kFeedings) {
        const HttpPageReader reader = ReadSplit(c.response, split, kMaxBodyBytes, feeding);
        SCOPED_TRACE(::testing::Message()
                     << "response " << ::testing::PrintToString(c.response) << " split at " << split
                     << (feeding == Feeding::kIntoRoom ? " into the room" : ""));
        EXPECT_EQ(reader.Page(), c.page);
        EXPECT_EQ(reader.Status(), c.status);
        EXPECT_EQ(reader.StatusLineArrived(), c.status_line);
        EXPECT_EQ(reader.InBody(), c.in_body);
        EXPECT_FALSE(reader.Cut());
      }
    }
  }
}

TEST(HttpPageReaderTest, LongBodiesLoseTheirLineEndsAtEveryOffset) {
  // Runs of every length between the line ends, the response cut into two
  // receives at many places: what one receive leaves of the page is
  // continued, not restarted, by the next.
  std::string body, page;
  const char stops[] = {'\n', '\r', '\0'};
  for (int run = 0; run < 40; ++run) {
    for (int i = 0; i < run; ++i) {
      const char c = static_cast<char>(i % 2 == 0 ? 'a' + run % 26 : 0x80 + run);
      body += c;
      page += c;
    }
    body += stops[run % 3];
  }
  const std::string response = "HTTP/1.0 200 OK\r\n\r\n" + body;
  for (size_t split = 0; split <= response.size(); split += 7) {
    for (const Feeding feeding : kFeedings) {
      EXPECT_EQ(ReadSplit(response, split, kMaxBodyBytes, feeding).Page(), page)
          << "split at " << split << (feeding == Feeding::kIntoRoom ? " into the room" : "");
    }
  }
  // A page larger than any room: the room grows, the text moved down over
  // the line ends as it comes.
  std::string large = response, large_page;
  for (int i = 0; i < 200; ++i) large += body, large_page += page;
  large_page = page + large_page;
  EXPECT_EQ(ReadSplit(large, 5000, kMaxBodyBytes, Feeding::kIntoRoom).Page(), large_page);
}

TEST(HttpPageReaderTest, KeepsTheFirstLocationAndRetryAfterOfTheHead) {
  struct Case {
    std::string response;
    std::optional<std::string> location;
    std::optional<std::string> retry_after;
  };
  const std::string long_value(3000, 'x');
  const Case cases[] = {
      {"HTTP/1.0 301 Moved\r\nLocation: https://h/x\r\n\r\n", "https://h/x", std::nullopt},
      // Any case, blanks around the value, LF alone; the first one counts.
      {"HTTP/1.0 302 Found\nlOcAtIoN:\t /a \nLocation: /b\n\n", "/a", std::nullopt},
      {"HTTP/1.0 429 Slow\r\nRetry-After: 1\r\n\r\nbody", std::nullopt, "1"},
      {"HTTP/1.0 503 Busy\r\nRETRY-AFTER:120\r\n\r\n", std::nullopt, "120"},
      // A status line is no header; headers in the body are no headers.
      {"Location: /status-line\r\n\r\n", std::nullopt, std::nullopt},
      {"HTTP/1.0 200 OK\r\n\r\nLocation: /body\r\n", std::nullopt, std::nullopt},
      // Other headers and a header too long to keep are passed over.
      {"HTTP/1.0 301 M\r\nLocations: /no\r\nX-Location: /no\r\n\r\n", std::nullopt, std::nullopt},
      {"HTTP/1.0 301 M\r\nLocation: /" + long_value + "\r\n\r\n", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    for (size_t split = 0; split <= c.response.size(); split += 5) {
      const HttpPageReader reader = ReadSplit(c.response, split);
      EXPECT_EQ(reader.Location(), c.location) << c.response.substr(0, 60) << " at " << split;
      EXPECT_EQ(reader.RetryAfter(), c.retry_after) << c.response.substr(0, 60) << " at " << split;
    }
  }
}

TEST(HttpPageReaderTest, BodyInLinesIsHandedOnPieceByPieceAsItCame) {
  const std::string response = "HTTP/1.0 200 OK\r\nA: b\r\n\r\nab\r\n\0c\rd\nlast"s;
  for (size_t split = 0; split <= response.size(); ++split) {
    HttpPageReader reader(kMaxBodyBytes, BodyForm::kLines);
    reader.Take(std::string_view(response).substr(0, split));
    std::string body(reader.FreshBody());
    reader.Take(std::string_view(response).substr(split));
    body += reader.FreshBody();
    EXPECT_EQ(body, "ab\r\n\0c\rd\nlast"s) << "split at " << split;
    EXPECT_EQ(reader.Page(), "");  // nothing kept
    EXPECT_EQ(reader.Status(), 200);
  }
  HttpPageReader capped(5, BodyForm::kLines);
  EXPECT_FALSE(capped.Take("HTTP/1.0 200 OK\n\nab\r\ncd"));
  EXPECT_EQ(capped.FreshBody(), "ab\r\nc");
  EXPECT_TRUE(capped.Cut());
  EXPECT_FALSE(capped.Take("more"));
  EXPECT_EQ(capped.FreshBody(), "");
}

TEST(HttpPageReaderTest, BodyIsCutAtTheCapCountingEveryByte) {
  const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
  struct CapCase {
    std::string body;
    size_t cap;
    std::string page;
    bool cut;
  };
  const CapCase cases[] = {
      {"abcdef", 6, "abcdef", false},  // exactly the cap is whole
      {"abcdefg", 6, "abcdef", true},
      {"ab\r\ncd\r\nef", 6, "abcd", true},  // line ends count as body bytes
      {"", 0, "", false},
  };
  for (const CapCase& c : cases) {
    for (size_t split = 0; split <= head.size() + c.body.size(); ++split) {
      for (const Feeding feeding : kFeedings) {
        const HttpPageReader reader = ReadSplit(head + c.body, split, c.cap, feeding);
        EXPECT_EQ(reader.Page(), c.page) << c.body << " split at " << split;
        EXPECT_EQ(reader.Cut(), c.cut) << c.body << " split at " << split;
      }
    }
  }
  HttpPageReader reader(4);
  EXPECT_TRUE(reader.Take(head + "abcd"));
  EXPECT_FALSE(reader.Take("e"));
  EXPECT_FALSE(reader.Take("f"));  // nothing more is taken once cut
  EXPECT_EQ(reader.Page(), "abcd");
}

using testing::Chunked;
using testing::Compressed;
using testing::EverySplit;
using testing::FramedRead;
using testing::HowSplit;
using testing::ReadFramed;
using testing::WithoutLineEnds;
using testing::Wrapping;

}  // namespace

namespace testing {

// How a failure prints a read. Beside FramedRead, where the printer looks
// for it; static, as it is this file's alone.
static void PrintTo(const FramedRead& r, std::ostream* out) {
  *out << r.status << " " << r.page.size() << " bytes "
       << ::testing::PrintToString(r.page.substr(0, 40)) << (r.complete ? " complete" : "")
       << (r.cut_short ? " cut-short" : "") << (r.keep ? " keep" : "") << (r.cut ? " cut" : "")
       << (r.after_end ? " bytes-after-end" : "") << " failure " << static_cast<int>(r.failure);
}

}  // namespace testing

namespace {

struct FramedCase {
  const char* what;
  std::string response;
  bool close;           // the server closes after the response
  std::string body;     // as decoded, line ends and all
  FramedRead expected;  // its page is the body's page text
  size_t cap = kMaxBodyBytes;
};

// Each response whole, in two pieces split at every place, and one byte at
// a time; as page text, and in lines.
void ExpectFramedAtEverySplit(const FramedCase& c) {
  SCOPED_TRACE(c.what);
  FramedRead text = c.expected, lines = c.expected;
  text.page = WithoutLineEnds(c.body);
  lines.page = c.body;
  for (const std::vector<std::string_view>& pieces : EverySplit(c.response)) {
    EXPECT_EQ(ReadFramed(pieces, c.close, BodyForm::kPageText, c.cap), text) << HowSplit(pieces);
    EXPECT_EQ(ReadFramed(pieces, c.close, BodyForm::kPageText, c.cap, Feeding::kIntoRoom), text)
        << HowSplit(pieces) << ", into the room";
    EXPECT_EQ(ReadFramed(pieces, c.close, BodyForm::kLines, c.cap), lines) << HowSplit(pieces);
  }
}

std::string Head11(std::string_view headers) {
  return "HTTP/1.1 200 OK\r\n" + std::string(headers) + "\r\n";
}

std::string WithLength(std::string_view headers, std::string_view body) {
  return Head11(std::string(headers) + "Content-Length: " + std::to_string(body.size()) + "\r\n") +
         std::string(body);
}

const std::string kBody = "<p>one</p>\r\n<p>two</p>\n";

TEST(HttpPageReaderTest, FramedResponsesAreFramedDecodedAndTellWhetherTheConnectionStays) {
  const std::string& body = kBody;
  const std::string gzip = Compressed(body, Wrapping::kGzip);
  const std::string zlib = Compressed(body, Wrapping::kZlib);
  const FramedRead kept{"", true, false, true};
  const FramedRead ended{"", true};
  const FramedCase cases[] = {
      {"Content-Length", WithLength("", body), false, body, kept},
      {"chunks with extensions and trailers",
       Head11("Transfer-Encoding: chunked\r\n") + Chunked(body, 5, "X-Sum: 1\r\n"), false, body,
       kept},
      {"gzip by length", WithLength("Content-Encoding: gzip\r\n", gzip), false, body, kept},
      {"gzip in chunks",
       Head11("Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n") + Chunked(gzip, 7), false,
       body, kept},
      {"deflate; names and codings in any case, blanks, LF alone",
       "HTTP/1.1 200 OK\nCONTENT-ENCODING:\t Deflate \ncontent-length:  " +
           std::to_string(zlib.size()) + " \n\n" + zlib,
       false, body, kept},
      {"raw deflate",
       WithLength("Content-Encoding: deflate\r\n", Compressed(body, Wrapping::kRawDeflate)), false,
       body, kept},
      {"identity named", WithLength("Content-Encoding: identity\r\n", body), false, body, kept},
      {"two headers make one list",
       WithLength("Content-Encoding: identity\r\nContent-Encoding: gzip\r\n", gzip), false, body,
       kept},
      // Connection: close, or an HTTP/1.0 answer, ends the connection.
      {"Connection: close", WithLength("Connection: close\r\n", body), false, body, ended},
      {"close among the connection's options",
       WithLength("connection: Keep-Alive, CLOSE\r\n", body), false, body, ended},
      {"HTTP/1.0 with a length", "HTTP/1.0 200 OK\r\nContent-Length: 23\r\n\r\n" + body, false,
       body, ended},
      {"HTTP/1.0 without a length: to the close", "HTTP/1.0 200 OK\r\n\r\n" + body, true, body,
       ended},
      {"HTTP/1.1 without a length: to the close", Head11("Content-Encoding: gzip\r\n") + gzip, true,
       body, ended},
      {"not yet closed", "HTTP/1.0 200 OK\r\n\r\n" + body, false, body, {}},
      // Chunks win over a length, but the connection is not kept after such
      // a head.
      {"chunks and a length",
       Head11("Content-Length: 3\r\nTransfer-Encoding: chunked\r\n") + Chunked(body, 4), false,
       body, ended},
      // No body, whatever the head says; interim answers are skipped.
      {"204",
       "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n",
       false,
       "",
       {"", true, false, true, ResponseFailure::kNone, 204}},
      {"304",
       "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n",
       false,
       "",
       {"", true, false, true, ResponseFailure::kNone, 304}},
      {"stray line ends before the answer", "\r\n\n" + WithLength("", body), false, body, kept},
      {"100 and 103 before the answer",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early\r\nLink: </a>\r\n\r\n" +
           WithLength("", body),
       false, body, kept},
      {"a redirect's body",
       "HTTP/1.1 301 Moved\r\nLocation: /x\r\nContent-Length: 23\r\n\r\n" + body,
       false,
       body,
       {"", true, false, true, ResponseFailure::kNone, 301}},
  };
  for (const FramedCase& c : cases) ExpectFramedAtEverySplit(c);
}

TEST(HttpPageReaderTest, FramedResponsesCutShortFailedOrTooLong) {
  const std::string& body = kBody;
  const std::string gzip = Compressed(body, Wrapping::kGzip);
  std::string corrupt = gzip;
  corrupt[corrupt.size() - 6] ^= 0x01;  // the CRC
  const std::string bomb = Compressed(std::string(1 << 20, 'a'), Wrapping::kGzip, 9);
  const std::string long_value(3000, ' ');
  const FramedRead framing{"", false, false, false, ResponseFailure::kFraming};
  const FramedRead unknown{"", false, false, false, ResponseFailure::kUnknownCoding};
  const FramedCase cases[] = {
      {"shorter than its length",
       Head11("Content-Length: 30\r\n") + body,
       true,
       body,
       {"", false, true}},
      {"the close in the chunks",
       Head11("Transfer-Encoding: chunked\r\n") + "5\r\n<p>on",
       true,
       "<p>on",
       {"", false, true}},
      {"the close in the head", "HTTP/1.1 200 OK\r\nContent-Le", true, "", {"", false, true}},
      {"gzip without its trailer, framed whole",
       WithLength("Content-Encoding: gzip\r\n", gzip.substr(0, gzip.size() - 8)),
       false,
       body,
       {"", true, true, true}},
      {"corrupt gzip",
       WithLength("Content-Encoding: gzip\r\n", corrupt),
       false,
       body,
       {"", false, false, false, ResponseFailure::kCorrupt}},
      {"two lengths", Head11("Content-Length: 23\r\nContent-Length: 23\r\n") + body, false, "",
       framing},
      {"two lengths apart", Head11("Content-Length: 23\r\nContent-Length: 5\r\n") + body, false, "",
       framing},
      {"a list of lengths", Head11("Content-Length: 23, 23\r\n") + body, false, "", framing},
      {"a length that is no number", Head11("Content-Length: -1\r\n") + body, false, "", framing},
      {"an empty length", Head11("Content-Length:\r\n") + body, false, "", framing},
      {"a length past 18 digits", Head11("Content-Length: 1234567890123456789\r\n"), false, "",
       framing},
      {"a chunk that cannot be read", Head11("Transfer-Encoding: chunked\r\n") + "5x\r\n", false,
       "", framing},
      {"a framing header too long to keep",
       Head11("Content-Length: 23" + long_value + "\r\n") + body, false, "", framing},
      {"101 without an upgrade asked for",
       "HTTP/1.1 101 Switching\r\n\r\n",
       false,
       "",
       {"", false, false, false, ResponseFailure::kFraming, 101}},
      {"an unknown content coding", WithLength("Content-Encoding: br\r\n", "xyz"), false, "",
       unknown},
      {"two codings", WithLength("Content-Encoding: gzip, gzip\r\n", gzip), false, "", unknown},
      {"an unknown transfer coding",
       Head11("Transfer-Encoding: gzip, chunked\r\n") + Chunked(gzip, 9), false, "", unknown},
      // The cap counts decoded bytes: a bomb is cut there, and the rest is
      // not read.
      {"a bomb",
       WithLength("Content-Encoding: gzip\r\n", bomb),
       false,
       std::string(1000, 'a'),
       {"", false, false, false, ResponseFailure::kNone, 200, true},
       1000},
  };
  for (const FramedCase& c : cases) ExpectFramedAtEverySplit(c);
}

TEST(HttpPageReaderTest, BytesAfterAFramedResponseEndTheConnectionNotThePage) {
  const std::string response = WithLength("", "hello") + "HTTP/1.1 200 OK\r\n";
  for (size_t split = 0; split <= response.size(); ++split) {
    HttpPageReader reader(kMaxBodyBytes, BodyForm::kPageText, ResponseMode::kFramed);
    reader.Take(std::string_view(response).substr(0, split));
    reader.Take(std::string_view(response).substr(split));
    EXPECT_EQ(reader.Page(), "hello");
    EXPECT_TRUE(reader.Complete());
    EXPECT_TRUE(reader.BytesAfterEnd()) << "split at " << split;
    EXPECT_FALSE(reader.KeepConnection()) << "split at " << split;
  }
  // A piece that comes after the end is not taken either.
  HttpPageReader reader(kMaxBodyBytes, BodyForm::kPageText, ResponseMode::kFramed);
  EXPECT_FALSE(reader.Take(WithLength("", "hello")));
  EXPECT_TRUE(reader.KeepConnection());
  EXPECT_FALSE(reader.Take("x"));
  EXPECT_FALSE(reader.KeepConnection());
}

// A head at its bounds is read; one byte or one field past them fails the
// answer there, the heads of interim answers counted in, in both modes.
TEST(HttpPageReaderTest, AHeadPastItsBoundsFailsTheAnswer) {
  const auto fields = [](size_t count) {
    std::string lines;
    for (size_t i = 0; i < count; ++i) lines += "X-Field: " + std::to_string(i) + "\r\n";
    return lines;
  };
  // A head of `bytes` bytes in all, its one field padded.
  const auto head_of = [](size_t bytes) {
    const std::string start = "HTTP/1.1 200 OK\r\nX-Pad: ";
    return start + std::string(bytes - start.size() - 4, 'a') + "\r\n\r\n";
  };
  const std::string early = "HTTP/1.1 103 Early\r\n" + fields(100) + "\r\n";
  struct Case {
    const char* what;
    std::string head;
    bool too_large;
  };
  const Case cases[] = {
      {"256 fields", "HTTP/1.1 200 OK\r\n" + fields(256) + "\r\n", false},
      {"257 fields", "HTTP/1.1 200 OK\r\n" + fields(257) + "\r\n", true},
      {"256 KiB", head_of(kMaxHeadBytes), false},
      {"256 KiB and a byte", head_of(kMaxHeadBytes + 1), true},
      {"257 fields with an interim answer's", early + "HTTP/1.1 200 OK\r\n" + fields(157) + "\r\n",
       true},
  };
  for (const Case& c : cases) {
    for (const ResponseMode mode : {ResponseMode::kUntilClose, ResponseMode::kFramed}) {
      // The interim answer is one only to the framed mode.
      if (c.head.starts_with(early) && mode == ResponseMode::kUntilClose) continue;
      SCOPED_TRACE(::testing::Message()
                   << c.what << (mode == ResponseMode::kFramed ? ", framed" : ""));
      HttpPageReader reader(kMaxBodyBytes, BodyForm::kPageText, mode);
      const bool taken = reader.Take(c.head);
      EXPECT_EQ(reader.InBody(), !c.too_large);
      EXPECT_EQ(reader.Failure(),
                c.too_large ? Status::Response(ResponseFailure::kHeadTooLarge) : Status());
      if (c.too_large) {
        EXPECT_FALSE(taken);
      }
    }
  }
}

// A head that never ends, of many lines or of one, stops the reader at its
// bound: what it holds and what it takes stay within the bound.
TEST(HttpPageReaderTest, AnEndlessHeadIsReadNoFurtherThanItsBound) {
  const std::string lines = [] {
    std::string piece;
    while (piece.size() < 64 * 1024) piece += "Content-Encoding: gzip\r\n";
    return piece;
  }();
  const std::string one_line(64 * 1024, 'a');
  for (const std::string* piece : {&lines, &one_line}) {
    HttpPageReader reader(kMaxBodyBytes, BodyForm::kPageText, ResponseMode::kFramed);
    size_t fed = 0;
    bool taken = reader.Take("HTTP/1.1 200 OK\r\nX: ");
    for (; taken && fed < (size_t{300} << 20); fed += piece->size()) taken = reader.Take(*piece);
    EXPECT_LE(fed, kMaxHeadBytes + piece->size());
    EXPECT_EQ(reader.Failure(), Status::Response(ResponseFailure::kHeadTooLarge));
    EXPECT_LE(reader.ContentEncoding().value_or("").size(), kMaxHeadBytes);
    EXPECT_FALSE(reader.Take(*piece));
  }
}

TEST(HttpPageReaderTest, ThePlainModeReadsToTheCloseAsItCame) {
  // The framing and coding headers play no part without the kFramed mode.
  const std::string response =
      "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Encoding: gzip\r\n"
      "Transfer-Encoding: chunked\r\n\r\nab\r\ncd";
  for (size_t split = 0; split <= response.size(); ++split) {
    HttpPageReader reader = ReadSplit(response, split);
    EXPECT_EQ(reader.Page(), "abcd");
    EXPECT_FALSE(reader.Complete());
    EXPECT_TRUE(reader.Failure().ok());
    reader.TakeClose();
    EXPECT_TRUE(reader.Complete());
    EXPECT_FALSE(reader.KeepConnection());
    EXPECT_EQ(reader.Version(), 11);
  }
}

}  // namespace
}  // namespace kelvara
