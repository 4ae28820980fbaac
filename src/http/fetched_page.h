#ifndef KELVARA_HTTP_FETCHED_PAGE_H_
#define KELVARA_HTTP_FETCHED_PAGE_H_

#include <optional>
#include <string>

#include "base/status.h"
#include "base/text.h"

namespace kelvara {

// How a fetch ended.
enum class FetchOutcome {
  kComplete,      // the response arrived whole
  kNoAddress,     // the host name does not resolve
  kNoConnection,  // no connection could be made (`failure` says why)
  kNoStatusLine,  // the connection closed before a status line arrived
  kCutShort,      // a receive failed or timed out, or the connection closed,
                  // before the response was whole
  kTooLarge,      // the body passed the size cap; the rest was not read
  kNoTls,         // the TLS handshake failed or the certificate was refused
  kProxyRefused,  // the proxy refused the CONNECT tunnel, or its setting
                  // could not be taken (`failure` says which)
  kUnreadable,    // the response's framing or coding could not be read
  kNotAsked,      // not fetched at all: an address off the wiki's host
};

// The outcome of a fetch whose connection could not be made for `failure`
// (Connector::Connect's status): kNoAddress, kNoConnection, kNoTls or
// kProxyRefused.
FetchOutcome OutcomeOfConnect(const Status& failure);

// One page as the wiki gave it: the page text (one byte per character, the
// body without its line ends) and how the fetch went.
struct FetchedPage {
  Text url;  // host + target, as asked for
  std::string text;
  FetchOutcome outcome = FetchOutcome::kComplete;
  // Why it failed: the socket's reason for kNoConnection and kCutShort (none
  // when the connection closed early; Status::TooSlow() for an answer that
  // came too slowly), the TLS layer's for kNoTls, the
  // proxy's refusal or its setting's problem for kProxyRefused, the
  // reader's for kUnreadable; success otherwise.
  Status failure;
  bool secure = false;  // the last try went over HTTPS
  // The proxy the last try went through, as messages name it
  // (Connector::Link::via: "http://proxy.example:3128", or the source of a
  // setting that could not be taken); empty for a direct one.
  std::string via;
  int status = 0;  // of the status line; 0 when there was none
  // A Retry-After header in seconds, as the answer gave it.
  std::optional<int> retry_after;
  // The answer's Content-Encoding when it names a coding the tool cannot
  // read (kUnreadable), as the answer wrote it; messages show it as
  // ShownText does.
  std::string unknown_coding;
  int tries = 1;  // counted by the page fetcher

  // Whole, with status 200.
  bool Arrived() const;
  // Nothing of the page arrived: no address, no connection, TLS refused, or
  // the proxy refused.
  bool Unreached() const;
};

// What a fetch came to, for everyone who acts on it: the retries, the walk
// and the end-of-run report all decide by this one classification.
enum class PageFate {
  kArrived,       // whole, with status 200
  kAnswered,      // whole, with another status (0: no status line)
  kTooLarge,      // cut at the size cap
  kRefusedTls,    // the TLS handshake failed or the certificate was refused
  kProxyRefused,  // the proxy would not carry the request: it answered 407
                  // (to a plain request or to CONNECT), refused the tunnel,
                  // or its setting could not be taken
  kUnreachable,   // no address, or no connection: `failure` says why
  kBroken,        // the connection broke before the answer was whole
  kUnreadable,    // the answer's framing or coding could not be read
  kNotAsked,      // never fetched
};
PageFate FateOf(const FetchedPage& page);

// Why a page that was not fetched whole failed, in words for a message
// ("the connection was refused over HTTPS"); empty for one that was.
std::string ReasonOf(const FetchedPage& page);

}  // namespace kelvara

#endif  // KELVARA_HTTP_FETCHED_PAGE_H_
