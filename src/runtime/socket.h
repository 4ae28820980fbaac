#ifndef KELVARA_RUNTIME_SOCKET_H_
#define KELVARA_RUNTIME_SOCKET_H_

#include <chrono>
#include <cstdint>
#include <memory>

#include "runtime/text.h"

namespace kelvara {

// No fetch may hang the run: connecting gives up after kConnectTimeout, and
// a receive that gets no byte for kReceiveTimeout counts as failed.
inline constexpr std::chrono::milliseconds kConnectTimeout{30000};
inline constexpr std::chrono::milliseconds kReceiveTimeout{60000};

struct SocketTimeouts {
  std::chrono::milliseconds connect = kConnectTimeout;
  std::chrono::milliseconds receive = kReceiveTimeout;
};
// The time-outs in force; tests shorten them.
SocketTimeouts& CurrentSocketTimeouts();

// An IPv4 address as a number whose most significant byte is the first of
// the dotted form; 0 is "no address".
using HostAddress = uint32_t;

// The first IPv4 address the platform's lookup gives for `host`, or 0.
HostAddress ResolveHostAddress(TextView host);

// One TCP socket over IPv4 (socket_posix.cc).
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

 private:
  TSocket(intptr_t handle, bool auto_close)
      : _socket(handle), _autoClose(auto_close) {}

  intptr_t _socket;
  bool _autoClose;
};

}  // namespace kelvara

#endif  // KELVARA_RUNTIME_SOCKET_H_
