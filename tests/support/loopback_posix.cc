/*
 * Carries the test servers' socket calls on plain POSIX descriptors. A handle from ListenOn goes
 * through WaitReadable to AcceptConnection, and the client handle that returns is read and written
 * until CloseSocket or ResetSocket ends it. Nothing is remembered between calls, so the caller
 * owns each handle and must close it exactly once.
 */
#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include "transport/host_address.h"
#include "transport/socket_address.h"

namespace kelvara::testing {

LoopbackSocket ListenOn(std::string_view address, int port, int* bound_port, int backlog) {
  const std::optional<HostAddress> parsed = HostAddress::Parse(address);
  if (!parsed) return kNoSocket;
  const bool v6 = parsed->family() == AddressFamily::kIPv6;
  const int listener = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (listener < 0) return kNoSocket;
  const int on = 1;
  // Lets a fixed port be bound again while connections of an earlier run are still in TIME_WAIT.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (v6) setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  sockaddr_storage storage{};
  auto length = static_cast<socklen_t>(SocketAddressOf(*parsed, port, &storage));
  // With port 0 the system picks the port during bind, so getsockname must follow it to learn the
  // number.
  if (bind(listener, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      listen(listener, backlog) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    close(listener);
    return kNoSocket;
  }
  *bound_port = AddressPort(storage);
  return listener;
}

bool WaitReadable(LoopbackSocket socket, std::chrono::milliseconds timeout) {
  pollfd waiting{static_cast<int>(socket), POLLIN, 0};
  // A time-out gives 0 and an error -1, and both count as not readable.
  return poll(&waiting, 1, static_cast<int>(timeout.count())) == 1;
}

LoopbackSocket AcceptConnection(LoopbackSocket listener) {
  const int client = accept(static_cast<int>(listener), nullptr, nullptr);
  return client < 0 ? kNoSocket : client;
}

int64_t ReceiveSome(LoopbackSocket socket, char* buffer, int64_t size) {
  return recv(static_cast<int>(socket), buffer, static_cast<size_t>(size), 0);
}

bool SendSome(LoopbackSocket socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would end the
    // test process.
    const ssize_t n = send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void CloseSocket(LoopbackSocket socket) { close(static_cast<int>(socket)); }

void ResetSocket(LoopbackSocket socket) {
  // Lingering for zero seconds makes close drop unsent data and send a reset.
  const linger no_linger{1, 0};
  setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_LINGER, &no_linger, sizeof no_linger);
  close(static_cast<int>(socket));
}

}  // namespace kelvara::testing
