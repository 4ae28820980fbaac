#include "transport/address_race.h"

#include <algorithm>

namespace kelvara {
namespace {

using Clock = std::chrono::steady_clock;

// One connect under way.
struct Attempt {
  std::unique_ptr<TSocket> socket;
  HostAddress address;
};

// The attempts under way, started in order, one at a time.
class Race {
 public:
  Race(std::span<const HostAddress> addresses, int port, const SocketTimeouts& timeouts,
       std::chrono::milliseconds attempt_delay)
      : order_(RaceOrder(addresses)),
        port_(port),
        timeouts_(timeouts),
        attempt_delay_(attempt_delay),
        deadline_(Clock::now() + timeouts.connect),
        next_start_(Clock::now()) {}

  RaceResult Run() {
    RaceResult result;
    if (order_.empty()) {
      result.status = Status::NoAddress();
      return result;
    }
    for (;;) {
      const Clock::time_point now = Clock::now();
      if (now >= deadline_) {
        if (!attempts_.empty()) last_failure_ = SocketFailure::kTimedOut;
        break;
      }
      if (MayStart() && (now >= next_start_ || attempts_.empty())) {
        Start(order_[next_++]);
        continue;
      }
      if (attempts_.empty()) break;  // every address failed
      const Clock::time_point until = MayStart() ? std::min(deadline_, next_start_) : deadline_;
      const int ended = Await(until - now);
      if (ended < 0) continue;  // the next attempt's time, or the end of the race
      Attempt& attempt = attempts_[static_cast<size_t>(ended)];
      if (attempt.socket->LastFailure() == SocketFailure::kNone) {
        result.socket = std::move(attempt.socket);
        result.address = attempt.address;
        return result;  // the other attempts close with the race
      }
      Fail(attempt.socket->LastFailure());
      attempts_.erase(attempts_.begin() + ended);
    }
    result.status = Status::Socket(last_failure_);
    return result;
  }

 private:
  bool MayStart() const {
    return next_ < order_.size() && attempts_.size() < TSocket::kMostAwaited;
  }

  void Start(const HostAddress& address) {
    std::unique_ptr<TSocket> socket = TSocket::CreateTCP(address.family());
    if (!socket) return Fail(SocketFailure::kOther);
    socket->SetTimeouts(timeouts_);
    const Status started = socket->StartConnect(address, port_);
    if (!started.ok()) return Fail(started.socket_failure());
    attempts_.push_back(Attempt{std::move(socket), address});
    next_start_ = Clock::now() + attempt_delay_;
  }

  // A failed attempt makes room for the next at once.
  void Fail(SocketFailure failure) {
    last_failure_ = failure;
    next_start_ = Clock::now();
  }

  // Waits up to `wait` (rounded up to whole milliseconds) for one attempt
  // to end; its index, or -1.
  int Await(Clock::duration wait) {
    sockets_.clear();
    for (const Attempt& attempt : attempts_) sockets_.push_back(attempt.socket.get());
    return TSocket::AwaitConnect(sockets_, std::chrono::ceil<std::chrono::milliseconds>(wait));
  }

  const std::vector<HostAddress> order_;
  const int port_;
  const SocketTimeouts timeouts_;
  const std::chrono::milliseconds attempt_delay_;
  const Clock::time_point deadline_;
  Clock::time_point next_start_;
  size_t next_ = 0;  // the next address of order_ to try
  std::vector<Attempt> attempts_;
  std::vector<TSocket*> sockets_;  // attempts_' sockets, for the wait
  SocketFailure last_failure_ = SocketFailure::kTimedOut;
};

}  // namespace

std::vector<HostAddress> RaceOrder(std::span<const HostAddress> addresses) {
  std::vector<HostAddress> first;
  std::vector<HostAddress> other;
  for (const HostAddress& address : addresses) {
    (address.family() == addresses.front().family() ? first : other).push_back(address);
  }
  std::vector<HostAddress> order;
  order.reserve(addresses.size());
  for (size_t i = 0; i < std::max(first.size(), other.size()); ++i) {
    if (i < first.size()) order.push_back(first[i]);
    if (i < other.size()) order.push_back(other[i]);
  }
  return order;
}

RaceResult ConnectRace(std::span<const HostAddress> addresses, int port,
                       const SocketTimeouts& timeouts, std::chrono::milliseconds attempt_delay) {
  return Race(addresses, port, timeouts, attempt_delay).Run();
}

}  // namespace kelvara
