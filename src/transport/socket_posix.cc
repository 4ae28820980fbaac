#include "transport/socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "transport/socket_address.h"

namespace kelvara {
namespace {

// How long one blocking receive waits while it waits for more than a byte.
constexpr std::chrono::milliseconds kLowWaterSlice{1000};

int Milliseconds(std::chrono::milliseconds duration) {
  return static_cast<int>(std::max<int64_t>(duration.count(), 0));
}

// Waits until `fd` is ready for `events`; false on time-out or failure.
bool WaitFor(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int n = poll(&entry, 1, Milliseconds(timeout));
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

SocketFailure FailureOf(int error) {
  switch (error) {
    case 0: return SocketFailure::kNone;
    case ECONNREFUSED: return SocketFailure::kRefused;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE: return SocketFailure::kReset;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN: return SocketFailure::kUnreachable;
    case ETIMEDOUT:
    case EAGAIN: return SocketFailure::kTimedOut;
    default: return SocketFailure::kOther;
  }
}

ssize_t SendOnce(int fd, const void* buffer, int64_t count, int flags) {
  ssize_t n;
  do {
    n = send(fd, buffer, static_cast<size_t>(count), flags | MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t ReceiveOnce(int fd, void* buffer, int64_t count, int flags) {
  ssize_t n;
  do {
    n = recv(fd, buffer, static_cast<size_t>(count), flags | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

void StartSocketLibrary() {}

HostLookup ResolveHostAddresses(TextView host) {
  HostLookup lookup;
  const std::string name = BytesFromText(host);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* answers = nullptr;
  if (name.empty() || name.find('\0') != std::string::npos ||
      getaddrinfo(name.c_str(), nullptr, &hints, &answers) != 0) {
    lookup.status = Status::NoAddress();
    return lookup;
  }
  for (const addrinfo* answer = answers; answer != nullptr; answer = answer->ai_next) {
    const HostAddress address = AddressOfSocketAddress(answer->ai_addr, answer->ai_addrlen);
    if (!address.empty()) lookup.addresses.push_back(address);
  }
  freeaddrinfo(answers);
  if (lookup.addresses.empty()) lookup.status = Status::NoAddress();
  return lookup;
}

std::unique_ptr<TSocket> TSocket::Create(intptr_t handle, bool auto_close) {
  return std::unique_ptr<TSocket>(new TSocket(handle, auto_close));
}

std::unique_ptr<TSocket> TSocket::CreateTCP(AddressFamily family) {
  const int domain = family == AddressFamily::kIPv6 ? AF_INET6 : AF_INET;
  // Connecting never blocks in the platform (the address race waits on
  // several connects at once); receives block from the first on.
  const int fd = socket(domain, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  return Create(fd, true);
}

TSocket::~TSocket() { Close(); }

int64_t TSocket::Send(const void* buffer, int64_t count, int flags) {
  failure_ = SocketFailure::kOther;
  if (_socket < 0) return 0;
  const int fd = static_cast<int>(_socket);
  ssize_t n = SendOnce(fd, buffer, count, flags);
  if (n < 0 && errno == EAGAIN) {
    // No room: the peer has not read what went before. Wait for room, as
    // long as the send time-out.
    if (!WaitFor(fd, POLLOUT, timeouts_.send)) {
      failure_ = SocketFailure::kTimedOut;
      return 0;
    }
    n = SendOnce(fd, buffer, count, flags);
  }
  failure_ = n < 0 ? FailureOf(errno) : SocketFailure::kNone;
  return n < 0 ? 0 : n;
}

void TSocket::ExpectAtLeast(int64_t count) {
  // The kernel holds what it waits for in the socket's buffer: a page's
  // rest, not the whole cap.
  constexpr int64_t kMostAwaited = int64_t{1} << 20;
  expected_ = std::clamp<int64_t>(count, 1, kMostAwaited);
}

bool TSocket::WaitsForExpectedBytes() { return true; }

bool TSocket::BlockReceives() {
  const int fd = static_cast<int>(_socket);
  // A zero time-out means none to the socket: such receives wait in poll,
  // for the first piece.
  if (timeouts_.receive.count() <= 0) return false;
  if (low_water_ != expected_) {
    const int bytes = static_cast<int>(expected_);
    // Without it a receive returns the first piece: more wake-ups, the
    // same bytes.
    low_water_ =
        setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) == 0 ? expected_ : 1;
  }
  // While it waits for more than one byte, a receive waits a second at a
  // time, so that the bytes that came meanwhile are seen within a second.
  const std::chrono::milliseconds timeout =
      low_water_ > 1 ? std::min(timeouts_.receive, kLowWaterSlice) : timeouts_.receive;
  if (blocking_timeout_ == timeout) return true;
  const int64_t ms = timeout.count();
  const timeval wait{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
  // The socket's one status flag is O_NONBLOCK (CreateTCP): clearing them
  // all needs no look at them first.
  if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0 ||
      (blocking_timeout_.count() < 0 && fcntl(fd, F_SETFL, 0) != 0)) {
    return false;
  }
  blocking_timeout_ = timeout;
  return true;
}

int64_t TSocket::Recv(void* buffer, int64_t count, int flags) {
  if (_socket < 0) return 0;
  const int fd = static_cast<int>(_socket);
  if (BlockReceives()) {
    // One call: the bytes that have arrived, or a wait for the first of
    // them that the socket's receive time-out ends (EAGAIN); the waits of
    // a second each while more than a byte is awaited add up to it.
    const bool sliced = blocking_timeout_ != timeouts_.receive;
    const auto started =
        sliced ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    const auto waited_enough = [&] {
      return !sliced || std::chrono::steady_clock::now() - started >= timeouts_.receive;
    };
    ssize_t n;
    do {
      n = recv(fd, buffer, static_cast<size_t>(count), flags);
    } while (n < 0 && (errno == EINTR || (errno == EAGAIN && !waited_enough())));
    failure_ = n < 0 ? FailureOf(errno) : SocketFailure::kNone;
    return n < 0 ? 0 : n;
  }
  // What has arrived is taken at once; only an empty queue is waited on.
  // After a receive that did not fill the buffer the queue is most likely
  // empty: the wait comes first then, which spares a receive that finds
  // nothing.
  ssize_t n = -1;
  errno = EAGAIN;
  if (!drained_) n = ReceiveOnce(fd, buffer, count, flags);
  if (n < 0 && errno == EAGAIN) {
    if (!WaitFor(fd, POLLIN, timeouts_.receive)) {
      failure_ = SocketFailure::kTimedOut;
      return 0;
    }
    n = ReceiveOnce(fd, buffer, count, flags);
  }
  drained_ = n < count;
  failure_ = n < 0 ? FailureOf(errno) : SocketFailure::kNone;
  return n < 0 ? 0 : n;
}

void TSocket::Close() {
  if (_socket < 0) return;
  // A socket's close loses nothing: what was sent has been taken or failed.
  if (_autoClose) static_cast<void>(close(static_cast<int>(_socket)));
  _socket = -1;
}

bool TSocket::Connected() {
  if (_socket < 0) return false;
  pollfd entry{static_cast<int>(_socket), POLLIN, 0};
  if (poll(&entry, 1, 0) != 1 || entry.revents == 0) return true;
  if (ReadAvail() != 0) return true;
  Close();
  return false;
}

bool TSocket::Idle() {
  if (_socket < 0) return false;
  char byte;
  // A byte, the end (0) or a failure: not idle. Only "nothing yet" is.
  const ssize_t n = ReceiveOnce(static_cast<int>(_socket), &byte, 1, MSG_PEEK);
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

Status TSocket::StartConnect(const HostAddress& address, int port) {
  sockaddr_storage peer;
  const auto length = static_cast<socklen_t>(SocketAddressOf(address, port, &peer));
  int error = 0;
  if (_socket < 0) {
    error = EBADF;
  } else if (connect(static_cast<int>(_socket), reinterpret_cast<sockaddr*>(&peer), length) < 0 &&
             errno != EINPROGRESS) {
    error = errno;
  }
  failure_ = FailureOf(error);
  return error == 0 ? Status() : Status::Socket(failure_);
}

int TSocket::AwaitConnect(std::span<TSocket* const> sockets, std::chrono::milliseconds timeout) {
  pollfd entries[kMostAwaited];
  const size_t count = std::min(sockets.size(), kMostAwaited);
  for (size_t i = 0; i < count; ++i) {
    entries[i] = pollfd{static_cast<int>(sockets[i]->_socket), POLLOUT, 0};
  }
  int n;
  do {
    n = poll(entries, count, Milliseconds(timeout));
  } while (n < 0 && errno == EINTR);
  if (n < 0 && count > 0) {
    // A wait that cannot be made ends an attempt, rather than the race
    // spinning on it.
    sockets[0]->failure_ = SocketFailure::kOther;
    return 0;
  }
  for (size_t i = 0; n > 0 && i < count; ++i) {
    if (entries[i].revents == 0) continue;
    // Writable and nothing else: connected. Otherwise the socket says why.
    int error = 0;
    socklen_t length = sizeof error;
    if (entries[i].revents != POLLOUT &&
        getsockopt(entries[i].fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
      error = errno;
    }
    sockets[i]->failure_ = FailureOf(error);
    return static_cast<int>(i);
  }
  return -1;
}

void TSocket::SendWithoutDelay() {
  if (_socket < 0) return;
  const int on = 1;
  // Without it the sends still go out, each after the one before is
  // acknowledged: slower, not wrong.
  static_cast<void>(
      setsockopt(static_cast<int>(_socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on));
}

int64_t TSocket::ReadAvail() {
  int waiting = 0;
  if (_socket < 0 || ioctl(static_cast<int>(_socket), FIONREAD, &waiting) < 0) {
    return 0;
  }
  return waiting;
}

}  // namespace kelvara
