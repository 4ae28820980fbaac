#ifndef KELVARA_HTTP_HTTP_CLIENT_H_
#define KELVARA_HTTP_HTTP_CLIENT_H_

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/text.h"
#include "http/connector.h"
#include "http/fetched_page.h"
#include "http/http_page_reader.h"
#include "http/slow_answer.h"
#include "proxy/proxy_server.h"
#include "proxy/proxy_settings.h"
#include "transport/connection.h"
#include "transport/socket.h"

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
// The same request sent to `proxy` for a server on `port`: the request line
// names the absolute address, "GET http://" + host (+ ":" + port unless it
// is 80) + target + " HTTP/1.0"; then the same Host line, and with
// credentials "Proxy-Authorization: " + their value.
std::string ProxyRequestBytes(TextView host, int port, TextView target, const ProxyServer& proxy);

// The request's bytes on a kept HTTPS connection: "GET " + target +
// " HTTP/1.1", "Host: " + host, "Accept-Encoding: gzip",
// "User-Agent: kelvara-docs/" + the program's version and an empty line,
// each ended by CR LF; one byte per character. Its answer is read in the
// ResponseMode::kFramed.
std::string HttpsRequestBytes(TextView host, TextView target);

// The target on `host` to fetch over HTTPS when an answer with `status`
// and `location` moves the page there: a redirect (301, 302, 303, 307 or
// 308) to "https://" + `host` (in any case, with no port or port 443) + a
// path. None for any other answer; a Location with blanks or control
// characters is never followed. A fragment is left out of the target.
std::optional<Text> HttpsUpgradeTarget(int status, std::string_view location, TextView host);

// One GET on one connection, its request sent: the response is read through
// an HttpPageReader as it arrives. On a kept HTTPS connection the answer is
// framed by its head (ResponseMode::kFramed), and the connection may carry
// the next request once the response is complete.
//
// An answer that comes more slowly than `speed_limit` (SlowAnswerCheck,
// counted from when its head is first read, the request sent by then) ends
// as cut short with Status::TooSlow(), checked after each receive.
class HttpExchange {
 public:
  HttpExchange(std::unique_ptr<Connection> connection, size_t max_body_bytes, BodyForm form,
               ResponseMode mode = ResponseMode::kUntilClose,
               SpeedLimit speed_limit = SpeedLimit());
  ~HttpExchange();
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  // Receives once and hands the bytes to the reader. False once the
  // response is over: it is complete, the server closed the connection, a
  // receive failed or timed out, the answer came too slowly, the body
  // reached the size cap, or the response could not be read. The connection is closed then, unless
  // the response is complete and it may carry the next request.
  bool Receive();
  // Receives until the head has been read or the response is over.
  void ReadHead();
  // False once the response is over, or the server has closed and every
  // byte has been received; never waits.
  bool Connected();

  HttpPageReader& Reader() { return reader_; }
  // How the response went, once it is over.
  FetchOutcome Outcome() const;
  // Why the response ended early or could not be read: the receive's
  // socket failure, Status::TooSlow(), or the reader's; success when none.
  Status Failure() const;
  // True when the response is over and not a byte of it arrived, the
  // connection closed or reset: on a kept connection, the server had
  // closed it before this request.
  bool EndedBeforeAnswer() const;
  // The connection, once the response is complete and the connection may
  // carry the next request; none otherwise.
  std::unique_ptr<Connection> KeptConnection();

 private:
  void End();

  std::unique_ptr<Connection> connection_;
  HttpPageReader reader_;
  const SpeedLimit speed_limit_;
  std::optional<SlowAnswerCheck> slow_;
  // For the bytes the reader has no room for (http_page_reader.h), made at
  // the first of them.
  std::unique_ptr<char[]> buffer_;
  bool over_ = false;
  bool received_any_ = false;
  Status failure_;
};

// The tool's way onto the network. Over plain HTTP every page is one
// HTTP/1.0 GET over a new connection, its bytes as they always were. A
// host whose answer moves the page to HTTPS on itself is asked again over
// TLS, and from then on only over TLS, with HTTP/1.1 requests that ask for
// gzip (HttpsRequestBytes) over kept connections: a connection whose
// response was complete and may carry the next one is kept for the next
// page (at most kMostKept of them). A kept connection carries a request
// only while it is open with nothing to read (no byte waits on the socket
// or in TLS's buffers); any other is closed and a new one made, which
// counts as no retry and waits for nothing. One that the server closes as
// the request goes out (no byte of an answer came) is replaced the same
// way, the request sent again once. The client connects through its
// Connector (directly, or through the proxy the settings name: plain HTTP
// then asks with the page's whole address, HTTPS goes through a tunnel,
// which is kept like any HTTPS connection) and sends each request in one
// write; an HttpExchange reads the response.
//
// Threads: one client serves a whole run, the page fetcher's workers and
// the "http::" stream, from several threads at once. What it remembers for
// the run (the hosts moved to HTTPS and the kept connections under its
// lock; the hosts' addresses and the TLS context in its Connector) is
// shared; the name lookup and the loading of the certificates run outside
// any lock, so no fetch waits behind another's. Connections, handshakes and
// exchanges are each one fetch's own while it runs.
// Lifetime: the client must outlive its exchanges and everything that
// fetches through it (PageFetcher, THTTPStreamFactory).
// Failure: no call fails as such; each page says how its fetch went
// (FetchedPage).
class HttpClient {
 public:
  struct Options {
    int port = kHttpPort;
    size_t max_body_bytes = kMaxBodyBytes;
    SocketTimeouts timeouts;
    // An answer slower than this fails as too slow (and may pass on a
    // later try, as a time-out may).
    SpeedLimit speed_limit;
    // The proxies to go through: none unless given (the program gives the
    // user's, ProxySettings::FromSystem()).
    ProxySettings proxies;
  };

  HttpClient();
  explicit HttpClient(Options options);
  ~HttpClient();

  // Sends the GET for `target` to `host` and reads the head of the answer,
  // following one move to HTTPS on the same host: the exchange, or none
  // when no answer could be asked for. `*page` says which: its outcome
  // (kComplete, or kNoAddress, kNoConnection, kNoTls or kProxyRefused), its
  // failure, whether the request went over HTTPS and through which proxy.
  std::unique_ptr<HttpExchange> Open(TextView host, TextView target, BodyForm form,
                                     FetchedPage* page);
  // The page at `url` (host + target), read to the end of its response.
  FetchedPage Fetch(TextView url);

  // A fetch asked for and not yet read: its connection made (or a kept one
  // taken) and its request sent, or what kept it from being sent (in
  // `page`). While the server answers, the caller may do other work.
  struct Asked {
    FetchedPage page;
    Text host;
    Text target;
    std::unique_ptr<HttpExchange> exchange;
    bool on_kept = false;
  };
  // Fetch in two steps: Ask sends the request for `url`; Finish reads the
  // answer to the end, following a move to HTTPS, and asking again on a
  // new connection when a kept one had been closed by the server. The two
  // may run on different threads, one after the other.
  Asked Ask(TextView url);
  FetchedPage Finish(Asked asked);

 private:
  // The kept connections, at most this many: the page fetcher's workers
  // each hold one at a time.
  static constexpr size_t kMostKept = 4;

  // Sends the GET for `target` to `host` on a new connection, or on a kept
  // one (`*on_kept`) over HTTPS; none, with the reason in `*page`, when no
  // connection could be made.
  std::unique_ptr<HttpExchange> Request(TextView host, TextView target, BodyForm form,
                                        bool secure, FetchedPage* page, bool* on_kept);
  // Reads the answer's head; a kept connection that the server had closed
  // before the request is replaced by a new one, and the request sent
  // again, once.
  std::unique_ptr<HttpExchange> Answer(std::unique_ptr<HttpExchange> exchange, bool on_kept,
                                       TextView host, TextView target, BodyForm form,
                                       FetchedPage* page);
  // Request, then Answer.
  std::unique_ptr<HttpExchange> Start(TextView host, TextView target, BodyForm form, bool secure,
                                      FetchedPage* page);
  // The exchange, or, when its answer moves the page to HTTPS on the same
  // host, the answer asked for there.
  std::unique_ptr<HttpExchange> FollowMove(std::unique_ptr<HttpExchange> exchange, TextView host,
                                           BodyForm form, FetchedPage* page);
  // Sends `request` over a new TLS connection to `host`; none, with the
  // reason in `*page`, when none could be made.
  std::unique_ptr<HttpExchange> SendOnNewTls(TextView host, const std::string& request,
                                             BodyForm form, FetchedPage* page);
  // Sends `request` over `connection`: the exchange that reads its answer.
  std::unique_ptr<HttpExchange> Send(std::unique_ptr<Connection> connection,
                                     const std::string& request, BodyForm form,
                                     ResponseMode mode);
  // A connection kept for the next page: its host, the proxy it goes
  // through as messages name it (FetchedPage::via), the connection.
  struct Kept {
    Text host;
    std::string via;
    std::unique_ptr<Connection> connection;
  };

  // A new connection to `host`, over TLS when `secure`, in `*link`; false,
  // with the reason in `*page`, when none could be made. `page->via` names
  // the proxy either way.
  bool Connect(TextView host, bool secure, FetchedPage* page, Connector::Link* link);
  // A kept connection to `host` that is open with nothing to read
  // (Connection::Idle); none (no connection) when there is none. The others
  // kept for the host that are not are closed on the way, without a wait.
  Kept TakeKept(TextView host);
  void Keep(Kept kept);
  bool IsSecure(TextView host);
  void RememberSecure(TextView host);

  const Options options_;
  Connector connector_;
  std::mutex mutex_;
  std::set<Text, std::less<>> secure_hosts_;
  // The kept connections, the most recently kept last.
  std::vector<Kept> kept_;
};

}  // namespace kelvara

#endif  // KELVARA_HTTP_HTTP_CLIENT_H_
