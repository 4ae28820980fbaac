/*
 * Carries the same socket calls on Winsock. Handles travel as the signed LoopbackSocket and become
 * a SOCKET again at each call, while failures are mapped to kNoSocket, false or a negative count,
 * so that callers need no platform cases. ListenOn is where the socket library gets started, so it
 * has to run before the other calls.
 */
#include "support/loopback.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <optional>

#include "transport/socket.h"
#include "transport/socket_address.h"

namespace kelvara::testing {
namespace {

// Undoes the cast made when ListenOn or AcceptConnection handed the socket out.
SOCKET Handle(LoopbackSocket socket) { return static_cast<SOCKET>(socket); }

}  // namespace

LoopbackSocket ListenOn(std::string_view address, int port, int* bound_port, int backlog) {
  // Winsock refuses to create sockets until it has been started.
  StartSocketLibrary();
  const std::optional<HostAddress> parsed = HostAddress::Parse(address);
  if (!parsed) return kNoSocket;
  const bool v6 = parsed->family() == AddressFamily::kIPv6;
  const SOCKET listener = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (listener == INVALID_SOCKET) return kNoSocket;
  const BOOL on = TRUE;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  if (v6) {
    setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&on), sizeof on);
  }
  sockaddr_storage storage{};
  auto length = static_cast<int>(SocketAddressOf(*parsed, port, &storage));
  if (bind(listener, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      listen(listener, backlog) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    closesocket(listener);
    return kNoSocket;
  }
  *bound_port = AddressPort(storage);
  return static_cast<LoopbackSocket>(listener);
}

bool WaitReadable(LoopbackSocket socket, std::chrono::milliseconds timeout) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Handle(socket), &readable);
  const auto ms = timeout.count();
  // Splits the time-out into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
  timeval wait{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000 * 1000)};
  // Winsock ignores the first argument. A time-out returns 0 and a failure SOCKET_ERROR, so only a
  // ready socket gives 1.
  return select(0, &readable, nullptr, nullptr, &wait) == 1;
}

LoopbackSocket AcceptConnection(LoopbackSocket listener) {
  const SOCKET client = accept(Handle(listener), nullptr, nullptr);
  return client == INVALID_SOCKET ? kNoSocket : static_cast<LoopbackSocket>(client);
}

int64_t ReceiveSome(LoopbackSocket socket, char* buffer, int64_t size) {
  return recv(Handle(socket), buffer, static_cast<int>(size), 0);
}

bool SendSome(LoopbackSocket socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const int n = send(Handle(socket), bytes.data(), static_cast<int>(bytes.size()), 0);
    if (n <= 0) return false;
    // One send may take only part of the bytes: if 4 of 10 go out, the loop continues with the
    // other 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void CloseSocket(LoopbackSocket socket) { closesocket(Handle(socket)); }

void ResetSocket(LoopbackSocket socket) {
  // On with a zero time: closesocket then discards unsent data and resets the connection.
  const linger no_linger{1, 0};
  setsockopt(Handle(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&no_linger),
             sizeof no_linger);
  closesocket(Handle(socket));
}

}  // namespace kelvara::testing
