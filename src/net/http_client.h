#ifndef KELVARA_NET_HTTP_CLIENT_H_
#define KELVARA_NET_HTTP_CLIENT_H_

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "net/http_page_reader.h"
#include "platform/connection.h"
#include "platform/socket.h"
#include "platform/tls.h"

namespace kelvara {

inline constexpr int kHttpPort = 80;
inline constexpr int kHttpsPort = 443;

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

// The request's bytes on a kept HTTPS connection: "GET " + target +
// " HTTP/1.1", "Host: " + host, "Accept-Encoding: gzip",
// "User-Agent: kelvara-docs/" + the program's version and an empty line,
// each ended by CR LF; one byte per character. Its answer is read in the
// ResponseMode::kFramed.
std::string HttpsRequestBytes(TextView host, TextView target);

enum class FetchOutcome {
  kComplete,      // the server closed the connection after its response
  kNoAddress,     // the host name does not resolve
  kNoConnection,  // no connection could be made (`failure` says why)
  kNoStatusLine,  // the connection closed before a status line arrived
  kCutShort,      // a receive failed or timed out before the server closed
  kTooLarge,      // the body passed the size cap; the rest was not read
  kNoTls,         // the TLS handshake failed or the certificate was refused
};

// One page as the wiki gave it: the page text (one byte per character, the
// body without its line ends) and how the fetch went.
struct FetchedPage {
  Text url;  // host + target, as asked for
  std::string text;
  FetchOutcome outcome = FetchOutcome::kComplete;
  SocketFailure failure = SocketFailure::kNone;
  TlsFailure tls_failure = TlsFailure::kNone;  // for kNoTls
  bool secure = false;                         // the last try went over HTTPS
  int status = 0;                              // of the status line; 0 when there was none
  // A Retry-After header in seconds, as the answer gave it.
  std::optional<int> retry_after;
  int tries = 1;  // counted by the page fetcher

  // No connection was made, or its TLS was refused: nothing of the page
  // arrived.
  bool Unreached() const {
    return outcome == FetchOutcome::kNoAddress || outcome == FetchOutcome::kNoConnection ||
           outcome == FetchOutcome::kNoTls;
  }
};

// The target on `host` to fetch over HTTPS when an answer with `status`
// and `location` moves the page there: a redirect (301, 302, 303, 307 or
// 308) to "https://" + `host` (in any case, with no port or port 443) + a
// path. None for any other answer; a Location with blanks or control
// characters is never followed. A fragment is left out of the target.
std::optional<Text> HttpsUpgradeTarget(int status, std::string_view location, TextView host);

// One GET on one connection, its request sent: the response is read through
// an HttpPageReader as it arrives.
class HttpExchange {
 public:
  HttpExchange(std::unique_ptr<Connection> connection, size_t max_body_bytes, BodyForm form);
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

  std::unique_ptr<Connection> connection_;
  HttpPageReader reader_;
  std::unique_ptr<char[]> buffer_;
  bool over_ = false;
  SocketFailure failure_ = SocketFailure::kNone;
};

// The tool's way onto the network: every page is one HTTP/1.0 GET over a new
// connection. The client looks each host name up once, connects with the
// time-outs and sends the request in one write; an HttpExchange reads the
// response. A host whose answer moves the page to HTTPS on itself is asked
// again over TLS, and from then on only over TLS. One client serves a whole
// run: the page fetcher's workers (from several threads at once) and the
// "http::" stream.
class HttpClient {
 public:
  struct Options {
    int port = kHttpPort;
    size_t max_body_bytes = kMaxBodyBytes;
    SocketTimeouts timeouts;
  };

  // An exchange whose head has been read, or none, with the reason in
  // `outcome` (kNoAddress, kNoConnection or kNoTls), `failure` and
  // `tls_failure`.
  struct Opened {
    std::unique_ptr<HttpExchange> exchange;
    FetchOutcome outcome = FetchOutcome::kComplete;
    SocketFailure failure = SocketFailure::kNone;
    TlsFailure tls_failure = TlsFailure::kNone;
    bool secure = false;
  };

  HttpClient();
  explicit HttpClient(Options options);
  ~HttpClient();

  // Sends the GET for `target` to `host` and reads the head of the answer,
  // following one move to HTTPS on the same host.
  Opened Open(TextView host, TextView target, BodyForm form);
  // The page at `url` (host + target), read to the end of its response.
  FetchedPage Fetch(TextView url);

 private:
  Opened Start(TextView host, TextView target, BodyForm form, bool secure);
  HostAddress AddressOf(TextView host);
  bool IsSecure(TextView host);
  void RememberSecure(TextView host);
  TlsContext* Tls();

  const Options options_;
  std::mutex mutex_;
  std::map<Text, HostAddress, std::less<>> addresses_;
  std::set<Text, std::less<>> secure_hosts_;
  std::unique_ptr<TlsContext> tls_;
  bool tls_made_ = false;
};

}  // namespace kelvara

#endif  // KELVARA_NET_HTTP_CLIENT_H_
