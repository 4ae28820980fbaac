#include "platform/socket.h"

#include <winsock2.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kelvara {
namespace {

SOCKET Handle(intptr_t socket) { return static_cast<SOCKET>(socket); }

timeval TimevalOf(std::chrono::milliseconds duration) {
  const auto ms = std::max<int64_t>(duration.count(), 0);
  return timeval{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000 * 1000)};
}

// The byte count of one send or receive call, which takes an int.
int CallCount(int64_t count) { return static_cast<int>(std::clamp<int64_t>(count, 0, INT_MAX)); }

// Waits until `socket` has bytes to read or its connection has ended; false
// on time-out or failure.
bool WaitReadable(SOCKET socket, std::chrono::milliseconds timeout) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  timeval wait = TimevalOf(timeout);
  return select(0, &readable, nullptr, nullptr, &wait) == 1;
}

// Waits for a connect in progress; its error, 0 once connected. Windows
// reports a failed connect as an exception, a finished one as writable.
int AwaitConnect(SOCKET socket, std::chrono::milliseconds timeout) {
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  timeval wait = TimevalOf(timeout);
  const int n = select(0, nullptr, &writable, &failed, &wait);
  if (n == 0) return WSAETIMEDOUT;
  if (n < 0) return WSAGetLastError();
  int error = 0;
  int length = sizeof error;
  getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
  return error;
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

void StopSocketLibrary() { WSACleanup(); }

}  // namespace

void StartSocketLibrary() {
  // Once for the process, whichever thread asks first; the lookup and
  // socket calls ask too, so that no caller can forget it.
  static const bool started = [] {
    WSADATA details;
    if (WSAStartup(MAKEWORD(1, 1), &details) != 0) return false;
    std::atexit(StopSocketLibrary);
    return true;
  }();
  (void)started;
}

HostAddress ResolveHostAddress(TextView host) {
  StartSocketLibrary();
  const std::string name = BytesFromText(host);
  if (name.empty() || name.find('\0') != std::string::npos) return 0;
  // The lookup of Windows Sockets 1.1, for a dotted address and for a name;
  // its answer lives in storage of the calling thread.
  const unsigned long dotted = inet_addr(name.c_str());
  if (dotted != INADDR_NONE) return ntohl(dotted);
  const hostent* answer = gethostbyname(name.c_str());
  if (answer == nullptr || answer->h_addrtype != AF_INET || answer->h_length != 4 ||
      answer->h_addr_list[0] == nullptr) {
    return 0;
  }
  in_addr first;
  std::memcpy(&first, answer->h_addr_list[0], sizeof first);
  return ntohl(first.s_addr);
}

std::unique_ptr<TSocket> TSocket::Create(intptr_t handle, bool auto_close) {
  return std::unique_ptr<TSocket>(new TSocket(handle, auto_close));
}

std::unique_ptr<TSocket> TSocket::CreateTCP() {
  StartSocketLibrary();
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket == INVALID_SOCKET) return nullptr;
  SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  return Create(static_cast<intptr_t>(socket), true);
}

TSocket::~TSocket() { Close(); }

int64_t TSocket::Send(const void* buffer, int64_t count, int flags) {
  if (_socket < 0) return 0;
  const int n = send(Handle(_socket), static_cast<const char*>(buffer), CallCount(count), flags);
  return n < 0 ? 0 : n;
}

int64_t TSocket::Recv(void* buffer, int64_t count, int flags) {
  if (_socket < 0) return 0;
  const SOCKET socket = Handle(_socket);
  if (!WaitReadable(socket, timeouts_.receive)) {
    failure_ = SocketFailure::kTimedOut;
    return 0;
  }
  const int n = recv(socket, static_cast<char*>(buffer), CallCount(count), flags);
  failure_ = n < 0 ? FailureOf(WSAGetLastError()) : SocketFailure::kNone;
  return n < 0 ? 0 : n;
}

void TSocket::Close() {
  if (_socket < 0) return;
  if (_autoClose) closesocket(Handle(_socket));
  _socket = -1;
}

bool TSocket::Connected() {
  if (_socket < 0) return false;
  if (!WaitReadable(Handle(_socket), std::chrono::milliseconds(0))) return true;
  if (ReadAvail() != 0) return true;
  Close();
  return false;
}

bool TSocket::Connect(HostAddress address, int port) {
  const SOCKET socket = Handle(_socket);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<u_short>(port));
  peer.sin_addr.s_addr = htonl(address);

  // Non-blocking, so that the connect time-out holds.
  u_long non_blocking = 1;
  ioctlsocket(socket, FIONBIO, &non_blocking);
  int error = 0;
  if (connect(socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == SOCKET_ERROR) {
    error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) error = AwaitConnect(socket, timeouts_.connect);
  }
  non_blocking = 0;
  ioctlsocket(socket, FIONBIO, &non_blocking);
  failure_ = FailureOf(error);
  return error == 0;
}

void TSocket::SendWithoutDelay() {
  if (_socket < 0) return;
  const BOOL on = TRUE;
  setsockopt(Handle(_socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
             sizeof on);
}

int64_t TSocket::ReadAvail() {
  u_long waiting = 0;
  if (_socket < 0 || ioctlsocket(Handle(_socket), FIONREAD, &waiting) != 0) return 0;
  return static_cast<int64_t>(waiting);
}

}  // namespace kelvara
