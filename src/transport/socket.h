#ifndef KELVARA_TRANSPORT_SOCKET_H_
#define KELVARA_TRANSPORT_SOCKET_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "base/text.h"
#include "transport/host_address.h"

namespace kelvara {

// No fetch may hang the run: connecting gives up after kConnectTimeout, a
// receive that gets no byte for kReceiveTimeout counts as failed, and so
// does a send that finds no room for kSendTimeout (a peer that stops
// reading).
inline constexpr std::chrono::milliseconds kConnectTimeout{30000};
inline constexpr std::chrono::milliseconds kReceiveTimeout{60000};
inline constexpr std::chrono::milliseconds kSendTimeout{60000};

struct SocketTimeouts {
  std::chrono::milliseconds connect = kConnectTimeout;
  std::chrono::milliseconds receive = kReceiveTimeout;
  std::chrono::milliseconds send = kSendTimeout;
};

// Starts the platform's socket library once, before the first socket is
// made (Windows Sockets 1.1 on Windows; nothing elsewhere). Stopped at exit.
void StartSocketLibrary();

// What the name lookup gave for a host: every address of both families, in
// the order the system's resolver wants them tried. A name that does not
// resolve gives Status::NoAddress() and no address.
struct HostLookup {
  Status status;
  std::vector<HostAddress> addresses;
};

// Looks `host` up with the system's resolver (getaddrinfo; GetAddrInfoW on
// Windows): a name, or an address written as text. The whole text is the
// name: "host:80" is no host with a port. Blocks while the resolver works,
// which may ask the network; safe from any thread.
HostLookup ResolveHostAddresses(TextView host);

// One TCP socket (socket_posix.cc, socket_win32.cc; the platform's own calls
// only, the rest in socket.cc). Connecting never blocks in the platform: it
// waits in a poll or select with its time-out. From its first receive on,
// the socket receives in one blocking call that the socket's own receive
// time-out (SO_RCVTIMEO) bounds, rather than a wait and then a receive; a
// socket that cannot take that time-out goes on waiting first. One thread
// at a time uses a socket; different sockets are independent. No call is
// interrupted from another thread: every wait ends by its time-out.
class TSocket {
 public:
  static std::unique_ptr<TSocket> Create(intptr_t handle, bool auto_close);
  // A new stream socket of `family`, or none.
  static std::unique_ptr<TSocket> CreateTCP(AddressFamily family);
  ~TSocket();
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;

  // One platform send, after waiting up to the send time-out for room; 0 on
  // failure or time-out. Never raises a signal.
  int64_t Send(const void* buffer, int64_t count, int flags);
  // Sends every byte, each send waiting as Send does: so a peer that stops
  // reading fails it once no room came for the send time-out. The socket's
  // reason on failure.
  Status SendAll(std::string_view bytes);
  // One platform receive: waits for at least one byte, the end of the
  // connection, or the receive time-out; 0 on failure, end or time-out.
  // Blocks in the platform's receive, under the socket's time-out.
  int64_t Recv(void* buffer, int64_t count, int flags);
  void Close();
  // False once the other end has closed and every byte has been read; never
  // waits.
  bool Connected();
  // True when the socket is open and a look that never waits finds nothing
  // to read: no byte has arrived, and the other end has neither closed nor
  // broken off the connection. A kept connection must be so before it
  // carries another request. Takes nothing from the socket.
  bool Idle();
  // Connects to `address` (of the socket's family) and `port`, waiting up to
  // the connect time-out.
  [[nodiscard]] bool Connect(const HostAddress& address, int port);

  // A connect in parts, so that one thread can wait on several at once (the
  // address race, address_race.h). StartConnect begins it without waiting:
  // the socket's reason when it failed at once (LastFailure says the same).
  Status StartConnect(const HostAddress& address, int port);
  // Waits up to `timeout` until the connect of one of `sockets` (each
  // started, at most kMostAwaited of them) has ended, well or not, and gives
  // its index; that socket's LastFailure() is kNone when it connected. -1
  // when none ended in time. A wait the system cannot make ends the first
  // socket's attempt with kOther.
  static constexpr size_t kMostAwaited = 64;  // what Windows's select can watch
  static int AwaitConnect(std::span<TSocket* const> sockets, std::chrono::milliseconds timeout);

  // The next receives may wait until `count` bytes have arrived, rather
  // than return with the first piece: an answer that the server writes in
  // pieces wakes its reader once, when the rest of it or the end of the
  // connection is there. A receive that meanwhile got fewer returns them
  // within a second of the wait, and one times out, as before, only when
  // no byte came for the whole receive time-out from its start. For a
  // connection whose other end closes it after its last byte (the plain
  // HTTP/1.0 answer), which ends any wait. POSIX only (SO_RCVLOWAT); on
  // Windows the receives go on returning the first piece.
  void ExpectAtLeast(int64_t count);
  // Whether the receives of this system wait as ExpectAtLeast asks.
  static bool WaitsForExpectedBytes();

  // Received bytes waiting to be read.
  int64_t ReadAvail();
  // Small sends go out at once instead of waiting for the acknowledgement of
  // the one before: TLS sends its last handshake flight and the request
  // one after the other.
  void SendWithoutDelay();
  // Why the last Connect, Send or Recv failed; kNone after one that
  // succeeded (and after a Recv that found the connection closed).
  SocketFailure LastFailure() const { return failure_; }
  // The time-outs of the coming Connect, Send and Recv calls.
  void SetTimeouts(SocketTimeouts timeouts) { timeouts_ = timeouts; }

 private:
  TSocket(intptr_t handle, bool auto_close) : _socket(handle), _autoClose(auto_close) {}

  // Makes the socket's receives block under its receive time-out, once its
  // connect is over; false when the platform cannot (a time-out of zero
  // included: to the platform that is none), and receives then wait first.
  bool BlockReceives();

  intptr_t _socket;
  bool _autoClose;
  SocketFailure failure_ = SocketFailure::kNone;
  SocketTimeouts timeouts_;
  bool drained_ = true;  // the last receive did not fill its buffer
  // The bytes a receive waits for (ExpectAtLeast), and what the socket was
  // last told (1: the first piece).
  int64_t expected_ = 1;
  int64_t low_water_ = 1;
  // The receive time-out the socket holds as its own; none while receives
  // wait first.
  std::chrono::milliseconds blocking_timeout_{-1};
};

}  // namespace kelvara

#endif  // KELVARA_TRANSPORT_SOCKET_H_
