#include "transport/socket.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "transport/socket_address.h"

namespace kelvara {
namespace {

// The socket is non-blocking while it connects (the connect race waits on
// several at once in select). At its first receive it turns blocking, with
// the receive and send time-outs as its own (SO_RCVTIMEO, SO_SNDTIMEO), as
// on POSIX: a receive is then one call. Windows leaves a socket whose call
// timed out that way in an undefined state; a time-out fails the page and
// the connection is closed, never used again.

SOCKET Handle(intptr_t socket) { return static_cast<SOCKET>(socket); }

timeval TimevalOf(std::chrono::milliseconds duration) {
  const auto ms = std::max<int64_t>(duration.count(), 0);
  return timeval{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000 * 1000)};
}

// The byte count of one send or receive call, which takes an int.
int CallCount(int64_t count) { return static_cast<int>(std::clamp<int64_t>(count, 0, INT_MAX)); }

// Waits until `socket` has bytes to read or its connection has ended
// (`write`: has room to send); false on time-out or failure.
bool WaitReady(SOCKET socket, bool write, std::chrono::milliseconds timeout) {
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(socket, &ready);
  timeval wait = TimevalOf(timeout);
  return select(0, write ? nullptr : &ready, write ? &ready : nullptr, nullptr, &wait) == 1;
}

SocketFailure FailureOf(int error) {
  switch (error) {
    case 0: return SocketFailure::kNone;
    case WSAECONNREFUSED: return SocketFailure::kRefused;
    case WSAECONNRESET:
    case WSAECONNABORTED: return SocketFailure::kReset;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEHOSTDOWN: return SocketFailure::kUnreachable;
    case WSAETIMEDOUT:
    case WSAEWOULDBLOCK: return SocketFailure::kTimedOut;
    default: return SocketFailure::kOther;
  }
}

// At exit nothing is left to tell.
void StopSocketLibrary() { static_cast<void>(WSACleanup()); }

}  // namespace

void StartSocketLibrary() {
  // Once for the process, whichever thread asks first; the lookup and
  // socket calls ask too, so that no caller can forget it.
  static const bool started = [] {
    WSADATA details;
    if (WSAStartup(MAKEWORD(1, 1), &details) != 0) return false;
    // Without the handler the process ends with the library started, which
    // the system cleans up.
    static_cast<void>(std::atexit(StopSocketLibrary));
    return true;
  }();
  // A library that did not start fails every socket call, each of which
  // then says why (WSANOTINITIALISED).
  static_cast<void>(started);
}

HostLookup ResolveHostAddresses(TextView host) {
  StartSocketLibrary();
  HostLookup lookup;
  // The host's characters as they are: a name of ASCII letters, digits,
  // dots and hyphens, or an address.
  const std::wstring name(host.begin(), host.end());
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  ADDRINFOW* answers = nullptr;
  if (name.empty() || name.find(L'\0') != std::wstring::npos ||
      GetAddrInfoW(name.c_str(), nullptr, &hints, &answers) != 0) {
    lookup.status = Status::NoAddress();
    return lookup;
  }
  for (const ADDRINFOW* answer = answers; answer != nullptr; answer = answer->ai_next) {
    const HostAddress address = AddressOfSocketAddress(answer->ai_addr, answer->ai_addrlen);
    if (!address.empty()) lookup.addresses.push_back(address);
  }
  FreeAddrInfoW(answers);
  if (lookup.addresses.empty()) lookup.status = Status::NoAddress();
  return lookup;
}

std::unique_ptr<TSocket> TSocket::Create(intptr_t handle, bool auto_close) {
  return std::unique_ptr<TSocket>(new TSocket(handle, auto_close));
}

std::unique_ptr<TSocket> TSocket::CreateTCP(AddressFamily family) {
  StartSocketLibrary();
  const SOCKET socket =
      ::socket(family == AddressFamily::kIPv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (socket == INVALID_SOCKET) return nullptr;
  // The tool starts no other program that could inherit it.
  static_cast<void>(SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0));
  u_long non_blocking = 1;
  if (ioctlsocket(socket, FIONBIO, &non_blocking) != 0) {
    static_cast<void>(closesocket(socket));  // never connected: nothing to lose
    return nullptr;
  }
  return Create(static_cast<intptr_t>(socket), true);
}

TSocket::~TSocket() { Close(); }

int64_t TSocket::Send(const void* buffer, int64_t count, int flags) {
  failure_ = SocketFailure::kOther;
  if (_socket < 0) return 0;
  const SOCKET socket = Handle(_socket);
  int n = send(socket, static_cast<const char*>(buffer), CallCount(count), flags);
  if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
    // No room: the peer has not read what went before. Wait for room, as
    // long as the send time-out.
    if (!WaitReady(socket, true, timeouts_.send)) {
      failure_ = SocketFailure::kTimedOut;
      return 0;
    }
    n = send(socket, static_cast<const char*>(buffer), CallCount(count), flags);
  }
  failure_ = n == SOCKET_ERROR ? FailureOf(WSAGetLastError()) : SocketFailure::kNone;
  return n < 0 ? 0 : n;
}

bool TSocket::BlockReceives() {
  if (blocking_timeout_ == timeouts_.receive) return true;
  const SOCKET socket = Handle(_socket);
  // A zero time-out means none to the socket: such receives wait in select.
  if (timeouts_.receive.count() <= 0 || timeouts_.send.count() <= 0) return false;
  const DWORD receive = static_cast<DWORD>(std::min<int64_t>(timeouts_.receive.count(), MAXDWORD));
  const DWORD send = static_cast<DWORD>(std::min<int64_t>(timeouts_.send.count(), MAXDWORD));
  u_long non_blocking = 0;
  if (setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receive),
                 sizeof receive) != 0 ||
      setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&send),
                 sizeof send) != 0 ||
      ioctlsocket(socket, FIONBIO, &non_blocking) != 0) {
    return false;
  }
  blocking_timeout_ = timeouts_.receive;
  return true;
}

int64_t TSocket::Recv(void* buffer, int64_t count, int flags) {
  if (_socket < 0) return 0;
  const SOCKET socket = Handle(_socket);
  if (!BlockReceives() && !WaitReady(socket, false, timeouts_.receive)) {
    failure_ = SocketFailure::kTimedOut;
    return 0;
  }
  const int n = recv(socket, static_cast<char*>(buffer), CallCount(count), flags);
  failure_ = n < 0 ? FailureOf(WSAGetLastError()) : SocketFailure::kNone;
  return n < 0 ? 0 : n;
}

void TSocket::Close() {
  if (_socket < 0) return;
  // A socket's close loses nothing: what was sent has been taken or failed.
  if (_autoClose) static_cast<void>(closesocket(Handle(_socket)));
  _socket = -1;
}

bool TSocket::Connected() {
  if (_socket < 0) return false;
  if (!WaitReady(Handle(_socket), false, std::chrono::milliseconds(0))) return true;
  if (ReadAvail() != 0) return true;
  Close();
  return false;
}

bool TSocket::Idle() {
  if (_socket < 0) return false;
  // Readable is a byte, the end or a failure, none of them idle; only
  // "nothing yet" is. A look that cannot be made is no "nothing".
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Handle(_socket), &readable);
  timeval now{0, 0};
  return select(0, &readable, nullptr, nullptr, &now) == 0;
}

Status TSocket::StartConnect(const HostAddress& address, int port) {
  sockaddr_storage peer;
  const int length = SocketAddressOf(address, port, &peer);
  int error = 0;
  if (_socket < 0) {
    error = WSAENOTSOCK;
  } else if (connect(Handle(_socket), reinterpret_cast<sockaddr*>(&peer), length) == SOCKET_ERROR) {
    error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) error = 0;  // under way
  }
  failure_ = FailureOf(error);
  return error == 0 ? Status() : Status::Socket(failure_);
}

// Windows reports a failed connect as an exception, a finished one as
// writable.
int TSocket::AwaitConnect(std::span<TSocket* const> sockets, std::chrono::milliseconds timeout) {
  static_assert(kMostAwaited <= FD_SETSIZE);
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  const size_t count = std::min(sockets.size(), kMostAwaited);
  for (size_t i = 0; i < count; ++i) {
    FD_SET(Handle(sockets[i]->_socket), &writable);
    FD_SET(Handle(sockets[i]->_socket), &failed);
  }
  timeval wait = TimevalOf(timeout);
  const int ready = select(0, nullptr, &writable, &failed, &wait);
  if (ready == SOCKET_ERROR && count > 0) {
    // A wait that cannot be made ends an attempt, rather than the race
    // spinning on it.
    sockets[0]->failure_ = SocketFailure::kOther;
    return 0;
  }
  if (ready <= 0) return -1;
  for (size_t i = 0; i < count; ++i) {
    const SOCKET socket = Handle(sockets[i]->_socket);
    if (!FD_ISSET(socket, &writable) && !FD_ISSET(socket, &failed)) continue;
    int error = 0;
    int length = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) ==
        SOCKET_ERROR) {
      error = WSAGetLastError();
    }
    sockets[i]->failure_ = FailureOf(error);
    return static_cast<int>(i);
  }
  return -1;
}

void TSocket::SendWithoutDelay() {
  if (_socket < 0) return;
  const BOOL on = TRUE;
  // Without it the sends still go out, each after the one before is
  // acknowledged: slower, not wrong.
  static_cast<void>(setsockopt(Handle(_socket), IPPROTO_TCP, TCP_NODELAY,
                               reinterpret_cast<const char*>(&on), sizeof on));
}

// Winsock takes no SO_RCVLOWAT: a receive returns the first piece.
void TSocket::ExpectAtLeast(int64_t /*count*/) {}
bool TSocket::WaitsForExpectedBytes() { return false; }

int64_t TSocket::ReadAvail() {
  u_long waiting = 0;
  if (_socket < 0 || ioctlsocket(Handle(_socket), FIONREAD, &waiting) != 0) return 0;
  return static_cast<int64_t>(waiting);
}

}  // namespace kelvara
