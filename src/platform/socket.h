#ifndef KELVARA_PLATFORM_SOCKET_H_
#define KELVARA_PLATFORM_SOCKET_H_

#include <chrono>
#include <cstdint>
#include <memory>

#include "base/status.h"
#include "base/text.h"

namespace kelvara {

// No fetch may hang the run: connecting gives up after kConnectTimeout, and
// a receive that gets no byte for kReceiveTimeout counts as failed.
inline constexpr std::chrono::milliseconds kConnectTimeout{30000};
inline constexpr std::chrono::milliseconds kReceiveTimeout{60000};

struct SocketTimeouts {
  std::chrono::milliseconds connect = kConnectTimeout;
  std::chrono::milliseconds receive = kReceiveTimeout;
};

// Starts the platform's socket library once, before the first socket is
// made (Windows Sockets 1.1 on Windows; nothing elsewhere). Stopped at exit.
void StartSocketLibrary();

// An IPv4 address as a number whose most significant byte is the first of
// the dotted form; 0 is "no address".
using HostAddress = uint32_t;

// The first IPv4 address the platform's lookup gives for `host`, or 0.
HostAddress ResolveHostAddress(TextView host);

// One TCP socket over IPv4 (socket_posix.cc, socket_win32.cc).
class TSocket {
 public:
  static std::unique_ptr<TSocket> Create(intptr_t handle, bool auto_close);
  // A new IPv4 stream socket, or none.
  static std::unique_ptr<TSocket> CreateTCP();
  ~TSocket();
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;

  // One platform send; 0 on failure. Never raises a signal.
  int64_t Send(const void* buffer, int64_t count, int flags);
  // One platform receive: waits for at least one byte, the end of the
  // connection, or the receive time-out; 0 on failure, end or time-out.
  int64_t Recv(void* buffer, int64_t count, int flags);
  void Close();
  // False once the other end has closed and every byte has been read; never
  // waits.
  bool Connected();
  bool Connect(HostAddress address, int port);
  // Received bytes waiting to be read.
  int64_t ReadAvail();
  // Small sends go out at once instead of waiting for the acknowledgement of
  // the one before: TLS sends its last handshake flight and the request
  // one after the other.
  void SendWithoutDelay();
  // Why the last Connect or Recv failed; kNone after one that succeeded (and
  // after a Recv that found the connection closed).
  SocketFailure LastFailure() const { return failure_; }
  // The time-outs of the coming Connect, Send and Recv calls (a send that
  // finds no room waits as long as a receive).
  void SetTimeouts(SocketTimeouts timeouts) { timeouts_ = timeouts; }

 private:
  TSocket(intptr_t handle, bool auto_close) : _socket(handle), _autoClose(auto_close) {}

  intptr_t _socket;
  bool _autoClose;
  SocketFailure failure_ = SocketFailure::kNone;
  SocketTimeouts timeouts_;
  bool drained_ = true;  // the last receive did not fill its buffer
};

}  // namespace kelvara

#endif  // KELVARA_PLATFORM_SOCKET_H_
