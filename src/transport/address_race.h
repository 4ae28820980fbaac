#ifndef KELVARA_TRANSPORT_ADDRESS_RACE_H_
#define KELVARA_TRANSPORT_ADDRESS_RACE_H_

// Connecting to a host that has several addresses, as RFC 8305 ("Happy
// Eyeballs") describes: the attempts start one after the other, a little
// apart, and the first connection made wins. So a host whose first
// address (or whose whole IPv6 path) is broken costs a fraction of a second
// instead of the connect time-out. The platform's sockets do the waiting
// (TSocket::StartConnect, AwaitConnect); the order and the timing are here,
// once for every platform. One thread runs a race: no thread per attempt.

#include <chrono>
#include <memory>
#include <span>
#include <vector>

#include "base/status.h"
#include "transport/host_address.h"
#include "transport/socket.h"

namespace kelvara {

// How long an attempt has to itself before the next one starts.
inline constexpr std::chrono::milliseconds kAttemptDelay{250};

// The order in which to try `addresses`: the two families take turns,
// starting with the family of the first address; within a family the
// given order stays, and what is left of one family once the other has run
// out follows at the end.
std::vector<HostAddress> RaceOrder(std::span<const HostAddress> addresses);

// How a race went: the connected socket and the address that won, or the
// reason of the failure.
struct RaceResult {
  // Success, or why: the last failed attempt's reason, kTimedOut when the
  // connect time-out ran out with attempts still under way, NoAddress() for
  // an empty list.
  Status status;
  std::unique_ptr<TSocket> socket;  // connected, with the race's time-outs
  HostAddress address;              // the address it is connected to
};

// Connects to `port` of one of `addresses`, tried in RaceOrder: an attempt
// starts `attempt_delay` after the one before, or at once when one fails;
// the first connection made wins and every other attempt is closed. The
// whole race takes at most `timeouts.connect`; the winner keeps `timeouts`
// for its sends and receives. Blocks the calling thread for the race.
RaceResult ConnectRace(std::span<const HostAddress> addresses, int port,
                       const SocketTimeouts& timeouts,
                       std::chrono::milliseconds attempt_delay = kAttemptDelay);

}  // namespace kelvara

#endif  // KELVARA_TRANSPORT_ADDRESS_RACE_H_
