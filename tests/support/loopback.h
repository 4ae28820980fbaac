#ifndef KELVARA_TESTS_SUPPORT_LOOPBACK_H_
#define KELVARA_TESTS_SUPPORT_LOOPBACK_H_

// The few socket calls of the tests' servers on 127.0.0.1 (or another
// loopback address), one implementation per platform (loopback_posix.cc,
// loopback_win32.cc).

#include <chrono>
#include <cstdint>
#include <string_view>

namespace kelvara::testing {

// The platform's socket handle; kNoSocket when there is none.
using LoopbackSocket = intptr_t;
inline constexpr LoopbackSocket kNoSocket = -1;

// A socket listening on `address`, an IP address as text ("127.0.0.2",
// "::1"), and `port` (0: a free port) with room for `backlog` connections
// not yet accepted, and the port it got; or kNoSocket. An IPv6 socket takes
// IPv6 connections only.
LoopbackSocket ListenOn(std::string_view address, int port, int* bound_port, int backlog = 4);
// Waits until a connection can be accepted or bytes (or the end) can be
// read; false on time-out.
bool WaitReadable(LoopbackSocket socket, std::chrono::milliseconds timeout);
LoopbackSocket AcceptConnection(LoopbackSocket listener);
// One receive: the byte count, 0 at the end, negative on a failure.
int64_t ReceiveSome(LoopbackSocket socket, char* buffer, int64_t size);
// Sends all the bytes; false when the peer has gone away (no failure of the
// test).
bool SendSome(LoopbackSocket socket, std::string_view bytes);
void CloseSocket(LoopbackSocket socket);
// Closes with a reset instead of the normal end of the connection.
void ResetSocket(LoopbackSocket socket);

// The same as ListenOn on 127.0.0.1.
inline LoopbackSocket ListenOnLoopback(int port, int* bound_port, int backlog = 4) {
  return ListenOn("127.0.0.1", port, bound_port, backlog);
}

// A port of 127.0.0.1 where nothing listens: one that was free a moment
// ago, so a connect to it is refused (unless another program has taken it
// since). 0 when no socket could listen.
inline int FreeLoopbackPort() {
  int port = 0;
  const LoopbackSocket probe = ListenOnLoopback(0, &port);
  if (probe == kNoSocket) return 0;
  CloseSocket(probe);
  return port;
}

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_LOOPBACK_H_
