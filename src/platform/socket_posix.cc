/*
 * Implements TCP over IPv4 with calls that never block in the kernel: Send, Recv and Connect try
 * or start the operation, and WaitFor polls with the matching time-out when it cannot go on. Recv
 * and Connect turn errno into a SocketFailure for LastFailure, while Send reports failure only as
 * 0. The descriptor in _socket is shared by the methods and becomes -1 on Close, which the
 * destructor also calls.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvara {
namespace {

int Milliseconds(std::chrono::milliseconds duration) { return static_cast<int>(duration.count()); }

// Waits until `fd` is ready for `events`; false on time-out or failure.
// `*revents` (when given) gets what the poll reported.
bool WaitFor(int fd, short events, std::chrono::milliseconds timeout, short* revents = nullptr) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int n = poll(&entry, 1, Milliseconds(timeout));
    // A signal can interrupt the poll before anything happened, so it is no failure and the poll
    // starts again.
    if (n < 0 && errno == EINTR) continue;
    if (revents != nullptr) *revents = entry.revents;
    // Errors and hang-ups count as ready too, since poll reports them unasked; the caller's next
    // socket call then finds the reason.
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
    // Reached when poll reported the socket ready but the receive after it still found nothing.
    case EAGAIN: return SocketFailure::kTimedOut;
    default: return SocketFailure::kOther;
  }
}

ssize_t SendOnce(int fd, const void* buffer, int64_t count, int flags) {
  ssize_t n;
  do {
    // MSG_NOSIGNAL makes a closed peer show up as EPIPE instead of a SIGPIPE that would end the
    // process. MSG_DONTWAIT covers blocking handles given to Create.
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

HostAddress ResolveHostAddress(TextView host) {
  const std::string name = BytesFromText(host);
  // c_str() would end at an embedded zero, and a different, shorter name would be looked up.
  if (name.empty() || name.find('\0') != std::string::npos) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* answer = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &answer) != 0) return 0;
  HostAddress address = 0;
  if (answer != nullptr && answer->ai_family == AF_INET &&
      answer->ai_addrlen == sizeof(sockaddr_in)) {
    address = ntohl(reinterpret_cast<sockaddr_in*>(answer->ai_addr)->sin_addr.s_addr);
  }
  freeaddrinfo(answer);
  return address;
}

std::unique_ptr<TSocket> TSocket::Create(intptr_t handle, bool auto_close) {
  return std::unique_ptr<TSocket>(new TSocket(handle, auto_close));
}

std::unique_ptr<TSocket> TSocket::CreateTCP() {
  // Never blocking in the platform: every wait is a poll with its time-out.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  return Create(fd, true);
}

TSocket::~TSocket() { Close(); }

int64_t TSocket::Send(const void* buffer, int64_t count, int flags) {
  if (_socket < 0) return 0;
  const int fd = static_cast<int>(_socket);
  ssize_t n = SendOnce(fd, buffer, count, flags);
  // Waits and retries once at most. The send may take only part of the buffer, so callers must go
  // by the returned count.
  if (n < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT, timeouts_.receive)) {
    n = SendOnce(fd, buffer, count, flags);
  }
  return n < 0 ? 0 : n;
}

int64_t TSocket::Recv(void* buffer, int64_t count, int flags) {
  if (_socket < 0) return 0;
  const int fd = static_cast<int>(_socket);
  // What has arrived is taken at once; only an empty queue is waited on.
  // After a receive that did not fill the buffer the queue is most likely
  // empty: the wait comes first then, which spares a receive that finds
  // nothing.
  ssize_t n = -1;
  // When the first receive is skipped, n = -1 and this errno lead into the waiting branch as if
  // the queue had been found empty.
  errno = EAGAIN;
  if (!drained_) n = ReceiveOnce(fd, buffer, count, flags);
  if (n < 0 && errno == EAGAIN) {
    if (!WaitFor(fd, POLLIN, timeouts_.receive)) {
      failure_ = SocketFailure::kTimedOut;
      return 0;
    }
    n = ReceiveOnce(fd, buffer, count, flags);
  }
  // With a 256-byte buffer, 256 bytes leave this false and the next call reads at once; 100 bytes
  // make it true and the next call polls first.
  drained_ = n < count;
  failure_ = n < 0 ? FailureOf(errno) : SocketFailure::kNone;
  return n < 0 ? 0 : n;
}

void TSocket::Close() {
  if (_socket < 0) return;
  // A handle without auto-close is only forgotten here and stays open for its owner.
  if (_autoClose) close(static_cast<int>(_socket));
  _socket = -1;
}

bool TSocket::Connected() {
  if (_socket < 0) return false;
  pollfd entry{static_cast<int>(_socket), POLLIN, 0};
  if (poll(&entry, 1, 0) != 1 || entry.revents == 0) return true;
  // Readable with no bytes waiting means the end of the connection or an error, so the socket is
  // closed.
  if (ReadAvail() != 0) return true;
  Close();
  return false;
}

bool TSocket::Connect(HostAddress address, int port) {
  const int fd = static_cast<int>(_socket);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  peer.sin_addr.s_addr = htonl(address);

  // The socket does not block, so that the connect time-out holds.
  int error = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) < 0) {
    error = errno;
    if (error == EINPROGRESS) {
      // Stands unless the poll reports the socket ready, so a poll that fails also counts as a
      // time-out.
      error = ETIMEDOUT;
      short revents = 0;
      if (WaitFor(fd, POLLOUT, timeouts_.connect, &revents)) {
        // Writable and nothing else: connected. Otherwise the socket says why.
        socklen_t length = sizeof error;
        error = 0;
        if (revents != POLLOUT) getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      }
    }
  }
  failure_ = FailureOf(error);
  return error == 0;
}

void TSocket::SendWithoutDelay() {
  if (_socket < 0) return;
  const int on = 1;
  setsockopt(static_cast<int>(_socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int64_t TSocket::ReadAvail() {
  int waiting = 0;
  if (_socket < 0 || ioctl(static_cast<int>(_socket), FIONREAD, &waiting) < 0) {
    return 0;
  }
  return waiting;
}

}  // namespace kelvara
