/*
 * Sorts the result of a page fetch into a coarser fate and puts a failure into words. FateOf is
 * the single place where outcome and status are combined; Arrived and Unreached ask it, so they
 * cannot disagree with it. ReasonOf works from the outcome and the recorded failure instead.
 */
#include "net/fetched_page.h"

namespace kelvara {

PageFate FateOf(const FetchedPage& page) {
  switch (page.outcome) {
    case FetchOutcome::kComplete:
      // A complete exchange is not yet a page: status 200 gives kArrived, while 404, or 0 for a
      // status line without a code, gives kAnswered.
      return page.status == 200 ? PageFate::kArrived : PageFate::kAnswered;
    case FetchOutcome::kTooLarge: return PageFate::kTooLarge;
    case FetchOutcome::kNoTls: return PageFate::kRefusedTls;
    case FetchOutcome::kNoAddress:
    case FetchOutcome::kNoConnection: return PageFate::kUnreachable;
    case FetchOutcome::kNoStatusLine:
    case FetchOutcome::kCutShort: return PageFate::kBroken;
    case FetchOutcome::kUnreadable: return PageFate::kUnreadable;
    case FetchOutcome::kNotAsked: return PageFate::kNotAsked;
  }
  // Reached only by a value outside the enumerators. With no default above, a compiler can warn
  // when a new outcome has no case.
  return PageFate::kBroken;
}

bool FetchedPage::Arrived() const { return FateOf(*this) == PageFate::kArrived; }

bool FetchedPage::Unreached() const {
  const PageFate fate = FateOf(*this);
  return fate == PageFate::kUnreachable || fate == PageFate::kRefusedTls;
}

// Cases that break get " over HTTPS" added for a secure page; cases that return keep their text as
// it is. A complete answer gives an empty reason even when its status is 404, so the status must
// be reported separately.
std::string ReasonOf(const FetchedPage& page) {
  std::string reason;
  switch (page.outcome) {
    case FetchOutcome::kNoAddress: return "the name does not resolve";
    case FetchOutcome::kNoTls: return TlsFailureText(page.failure.tls_failure());
    case FetchOutcome::kNoConnection:
      reason = SocketFailureText(page.failure.socket_failure());
      break;
    case FetchOutcome::kNoStatusLine:
      reason = "the connection closed before a status line arrived";
      break;
    case FetchOutcome::kCutShort:
      // A cut can come without a socket failure, so kNone has its own wording instead of falling
      // into the default.
      switch (page.failure.socket_failure()) {
        case SocketFailure::kNone:
          reason = "the connection closed before the page was whole";
          break;
        case SocketFailure::kTimedOut:
          reason = "the receive timed out before the server closed the connection";
          break;
        default: reason = "the receive failed before the server closed the connection";
      }
      break;
    case FetchOutcome::kUnreadable:
      // The answer's own fault, whatever carried it.
      reason = page.failure.Reason();
      if (!page.unknown_coding.empty()) reason += " (" + page.unknown_coding + ")";
      return reason;
    case FetchOutcome::kComplete:
    case FetchOutcome::kTooLarge:
    case FetchOutcome::kNotAsked: return "";
  }
  return page.secure ? reason + " over HTTPS" : reason;
}

}  // namespace kelvara
