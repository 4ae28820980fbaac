#ifndef KELVARA_NET_HTTP_CLIENT_H_
#define KELVARA_NET_HTTP_CLIENT_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/text.h"
#include "net/http_page_reader.h"
#include "net/transport.h"
#include "platform/socket.h"

namespace kelvara {

inline constexpr int kHttpPort = 80;

// A page address, host + target: the host is the text before the first "/",
// the target the rest from that "/" on, or "/" when there is none.
struct HostAndTarget {
  Text host;
  Text target;
};
HostAndTarget SplitHostAndTarget(TextView address);

// The request's bytes: "GET " + target + " HTTP/1.0", "Host: " + host and an
// empty line, each ended by CR LF; one byte per character.
std::string HttpRequestBytes(TextView host, TextView target);

enum class FetchOutcome {
  kComplete,      // the server closed the connection after its response
  kNoAddress,     // the host name does not resolve
  kNoConnection,  // no connection could be made (`failure` says why)
  kNoStatusLine,  // the connection closed before a status line arrived
  kCutShort,      // a receive failed or timed out before the server closed
  kTooLarge,      // the body passed the size cap; the rest was not read
};

// One page as the wiki gave it: the page text (one byte per character, the
// body without its line ends) and how the fetch went.
struct FetchedPage {
  Text url;  // host + target, as asked for
  std::string text;
  FetchOutcome outcome = FetchOutcome::kComplete;
  SocketFailure failure = SocketFailure::kNone;
  int status = 0;  // of the status line; 0 when there was none

  // No connection was made: nothing of the page arrived.
  bool Unreached() const {
    return outcome == FetchOutcome::kNoAddress || outcome == FetchOutcome::kNoConnection;
  }
};

// One GET on one connection, its request sent: the response is read through
// an HttpPageReader as it arrives.
class HttpExchange {
 public:
  HttpExchange(std::unique_ptr<Transport> transport, size_t max_body_bytes, BodyForm form);
  ~HttpExchange();
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  // Receives once and hands the bytes to the reader. False once the
  // response is over: the server closed the connection, a receive failed or
  // timed out, or the body reached the size cap. The connection is closed
  // then.
  bool Receive();
  // Receives until the head has been read or the response is over.
  void ReadHead();
  // False once the response is over, or the server has closed and every
  // byte has been received; never waits.
  bool Connected();

  HttpPageReader& Reader() { return reader_; }
  // How the response went, once it is over.
  FetchOutcome Outcome() const;
  // Why a receive ended the response early; kNone when the server closed.
  SocketFailure Failure() const { return failure_; }

 private:
  void End();

  std::unique_ptr<Transport> transport_;
  HttpPageReader reader_;
  std::vector<char> buffer_;
  bool over_ = false;
  SocketFailure failure_ = SocketFailure::kNone;
};

// The tool's way onto the network: every page is one HTTP/1.0 GET over a new
// connection. The client looks each host name up once, connects with the
// time-outs and sends the request in one write; an HttpExchange reads the
// response. One client serves a whole run: the page fetcher's workers (from
// several threads at once) and the "http::" stream.
class HttpClient {
 public:
  struct Options {
    int port = kHttpPort;
    size_t max_body_bytes = kMaxBodyBytes;
    SocketTimeouts timeouts;
  };

  // A started exchange, or none, with the reason in `outcome` (kNoAddress or
  // kNoConnection) and `failure`.
  struct Started {
    std::unique_ptr<HttpExchange> exchange;
    FetchOutcome outcome = FetchOutcome::kComplete;
    SocketFailure failure = SocketFailure::kNone;
  };

  HttpClient();
  explicit HttpClient(Options options);

  // Connects to `host` and sends the GET for `target`.
  Started Start(TextView host, TextView target, BodyForm form);
  // The page at `url` (host + target), read to the end of its response.
  FetchedPage Fetch(TextView url);

 private:
  HostAddress AddressOf(TextView host);

  const Options options_;
  std::mutex lookup_mutex_;
  std::map<Text, HostAddress, std::less<>> addresses_;
};

}  // namespace kelvara

#endif  // KELVARA_NET_HTTP_CLIENT_H_
