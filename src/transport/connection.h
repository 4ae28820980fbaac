#ifndef KELVARA_TRANSPORT_CONNECTION_H_
#define KELVARA_TRANSPORT_CONNECTION_H_

#include <cstdint>
#include <memory>

#include "transport/socket.h"

namespace kelvara {

// A connection that the bytes of a request go out through and those of its
// response come in by: a plain TCP connection (PlainConnection), or a TLS
// one over it (tls.h). The reader above sees no difference. Sends and
// receives wait as the socket's do, with its time-outs.
class Connection {
 public:
  virtual ~Connection() = default;

  // Sends every byte; why not when the connection fails first (the
  // socket's reason, or Status::Socket(kOther) for a failure of TLS).
  virtual Status Send(const void* buffer, int64_t count) = 0;
  // Waits for at least one byte of data, the end of the connection or the
  // receive time-out; 0 at the end, on a failure or on the time-out.
  virtual int64_t Recv(void* buffer, int64_t count) = 0;
  // The next receives may wait until `count` bytes have come, or the end,
  // rather than return the first piece (TSocket::ExpectAtLeast): for an
  // answer that ends at the close. A TLS connection, whose bytes on the
  // socket are not the answer's, receives as before.
  virtual void ExpectAtLeast(int64_t /*count*/) {}
  // False once the other end has closed and every byte has been read;
  // never waits.
  virtual bool Connected() = 0;
  // True when the connection is open with nothing to read: no byte waits
  // on the socket or in the connection's own buffers (TLS's), and the other
  // end has not closed it. Never waits, and takes nothing.
  virtual bool Idle() = 0;
  // Why the last Recv gave nothing: kNone when the other end closed.
  virtual SocketFailure LastFailure() const = 0;
  virtual void Close() = 0;
};

// The connection of `socket`, already connected, as it is.
std::unique_ptr<Connection> PlainConnection(std::unique_ptr<TSocket> socket);

}  // namespace kelvara

#endif  // KELVARA_TRANSPORT_CONNECTION_H_
