#include "net/http_page_reader.h"

#include <gtest/gtest.h>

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

// Feeds `response` to a reader in two pieces split at `split`.
HttpPageReader ReadSplit(const std::string& response, size_t split, size_t cap = kMaxBodyBytes) {
  HttpPageReader reader(cap);
  reader.Take(std::string_view(response).substr(0, split));
  reader.Take(std::string_view(response).substr(split));
  return reader;
}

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
      const HttpPageReader reader = ReadSplit(c.response, split);
      SCOPED_TRACE(::testing::Message()
                   << "response " << ::testing::PrintToString(c.response) << " split at " << split);
      EXPECT_EQ(reader.Page(), c.page);
      EXPECT_EQ(reader.Status(), c.status);
      EXPECT_EQ(reader.StatusLineArrived(), c.status_line);
      EXPECT_EQ(reader.InBody(), c.in_body);
      EXPECT_FALSE(reader.Cut());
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
    EXPECT_EQ(ReadSplit(response, split).Page(), page) << "split at " << split;
  }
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
      const HttpPageReader reader = ReadSplit(head + c.body, split, c.cap);
      EXPECT_EQ(reader.Page(), c.page) << c.body << " split at " << split;
      EXPECT_EQ(reader.Cut(), c.cut) << c.body << " split at " << split;
    }
  }
  HttpPageReader reader(4);
  EXPECT_TRUE(reader.Take(head + "abcd"));
  EXPECT_FALSE(reader.Take("e"));
  EXPECT_FALSE(reader.Take("f"));  // nothing more is taken once cut
  EXPECT_EQ(reader.Page(), "abcd");
}

}  // namespace
}  // namespace kelvara
