/*
 * Sorts a fetch into one PageFate and puts its failure into words. OutcomeOfConnect turns a failed
 * connection's status into the outcome stored in the page; FateOf later reads that outcome with
 * the status, proxy and HTTPS flag. Arrived, Unreached and ReasonOf all ask FateOf, so they agree
 * on what counts as a proxy refusal.
 */
#include "http/fetched_page.h"

namespace kelvara {
namespace {

// A plain request through a proxy is answered 407 by the proxy itself when
// it wants credentials; through a tunnel, by the server only.
bool ProxyWantsCredentials(const FetchedPage& page) {
  return page.status == 407 && !page.via.empty() && !page.secure;
}

// Why the proxy would not carry the request.
std::string ProxyRefusal(const FetchedPage& page) {
  if (page.failure.IsProxy()) {
    return "the proxy setting " + page.via + " cannot be used (" + page.failure.Reason() + ")";
  }
  // A refused tunnel has its status in the failure, because Fetch returns before it sets
  // page.status. A plain request answered 407 has no failure, so page.status supplies the number.
  const int status = page.failure.IsProxyRefused() ? page.failure.proxy_status() : page.status;
  const std::string proxy = "the proxy " + page.via;
  if (status == 407) return proxy + " answered 407 Proxy Authentication Required";
  if (status == 0) return proxy + " gave no status line for the tunnel";
  return proxy + " refused the tunnel with status " + std::to_string(status);
}

}  // namespace

FetchOutcome OutcomeOfConnect(const Status& failure) {
  if (failure.IsNoAddress()) return FetchOutcome::kNoAddress;
  if (failure.IsTls()) return FetchOutcome::kNoTls;
  if (failure.IsProxy() || failure.IsProxyRefused()) return FetchOutcome::kProxyRefused;
  // A connection that broke off during the handshake is a connection
  // failure like any other.
  return FetchOutcome::kNoConnection;
}

PageFate FateOf(const FetchedPage& page) {
  switch (page.outcome) {
    case FetchOutcome::kComplete:
      // Without this test a proxy's own 407 would pass for the server's answer. With secure set,
      // the same 407 came through the tunnel and stays kAnswered.
      if (ProxyWantsCredentials(page)) return PageFate::kProxyRefused;
      return page.status == 200 ? PageFate::kArrived : PageFate::kAnswered;
    case FetchOutcome::kTooLarge: return PageFate::kTooLarge;
    case FetchOutcome::kNoTls: return PageFate::kRefusedTls;
    case FetchOutcome::kProxyRefused: return PageFate::kProxyRefused;
    case FetchOutcome::kNoAddress:
    case FetchOutcome::kNoConnection: return PageFate::kUnreachable;
    case FetchOutcome::kNoStatusLine:
    case FetchOutcome::kCutShort: return PageFate::kBroken;
    case FetchOutcome::kUnreadable: return PageFate::kUnreadable;
    case FetchOutcome::kNotAsked: return PageFate::kNotAsked;
  }
  return PageFate::kBroken;
}

bool FetchedPage::Arrived() const { return FateOf(*this) == PageFate::kArrived; }

bool FetchedPage::Unreached() const {
  // A plain 407 from the proxy counts as unreached too, though its outcome is kComplete.
  const PageFate fate = FateOf(*this);
  return fate == PageFate::kUnreachable || fate == PageFate::kRefusedTls ||
         fate == PageFate::kProxyRefused;
}

std::string ReasonOf(const FetchedPage& page) {
  // Must come before the switch: a plain 407 has the outcome kComplete, which gives an empty
  // reason there.
  if (FateOf(page) == PageFate::kProxyRefused) return ProxyRefusal(page);
  std::string reason;
  switch (page.outcome) {
    case FetchOutcome::kNoAddress:
      // Returns at once, since the ending added below would name the proxy a second time.
      if (!page.via.empty()) return "the proxy " + page.via + " does not resolve";
      return "the name does not resolve";
    case FetchOutcome::kNoTls: return TlsFailureText(page.failure.tls_failure());
    case FetchOutcome::kNoConnection:
      reason = SocketFailureText(page.failure.socket_failure());
      break;
    case FetchOutcome::kNoStatusLine:
      reason = "the connection closed before a status line arrived";
      break;
    case FetchOutcome::kCutShort:
      // Slowness is a status of its own, not a socket failure, so it is tested before the socket's
      // reasons.
      if (page.failure.IsTooSlow()) {
        reason = "the wiki sent too slowly";
        break;
      }
      switch (page.failure.socket_failure()) {
        case SocketFailure::kNone:
          reason = "the connection closed before the page was whole";
          break;
        case SocketFailure::kTimedOut:
          reason = "the receive timed out before the server closed the connection";
          break;
        default: reason = "the receive failed before the server closed the connection";
      }
      // The breaks above leave only the inner switch; without this one the reason would be
      // overwritten by the kUnreadable case.
      break;
    case FetchOutcome::kUnreadable:
      // The answer's own fault, whatever carried it.
      reason = page.failure.Reason();
      if (!page.unknown_coding.empty()) reason += " (" + ShownText(page.unknown_coding) + ")";
      return reason;
    case FetchOutcome::kComplete:
    case FetchOutcome::kTooLarge:
    case FetchOutcome::kProxyRefused:
    case FetchOutcome::kNotAsked: return "";
  }
  // With secure set and via "P", kNoStatusLine ends as "before a status line arrived over HTTPS
  // through the proxy P".
  if (page.secure) reason += " over HTTPS";
  if (!page.via.empty()) reason += " through the proxy " + page.via;
  return reason;
}

}  // namespace kelvara
