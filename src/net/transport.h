#ifndef KELVARA_NET_TRANSPORT_H_
#define KELVARA_NET_TRANSPORT_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/socket.h"
#include "platform/tls.h"

namespace kelvara {

// The connection under one HTTP exchange: the bytes of the request go out
// through it and those of the response come in. A plain TCP connection, or
// a TLS connection over one: the reader above sees no difference.
class Transport {
 public:
  virtual ~Transport() = default;

  // Sends all of `bytes`; stops quietly at a send that fails (what the
  // connection then gives is the response).
  virtual void SendAll(std::string_view bytes) = 0;
  // One receive: waits for at least one byte, the end of the connection or
  // the receive time-out. 0 at the end, on a failure or on the time-out;
  // Failure() then tells them apart.
  virtual int64_t Receive(char* buffer, int64_t size) = 0;
  // False once the other end has closed and every byte has been read;
  // never waits.
  virtual bool Connected() = 0;
  // Why the last receive gave nothing: kNone when the other end closed.
  virtual SocketFailure Failure() const = 0;
  virtual void Close() = 0;
};

// A plain TCP connection over `socket`, already connected.
std::unique_ptr<Transport> PlainTransport(std::unique_ptr<TSocket> socket);
// A TLS connection whose handshake is done.
std::unique_ptr<Transport> SecureTransport(std::unique_ptr<TlsSession> session);

}  // namespace kelvara

#endif  // KELVARA_NET_TRANSPORT_H_
