#ifndef KELVARA_HTTP_HTTP_STREAM_FACTORY_H_
#define KELVARA_HTTP_HTTP_STREAM_FACTORY_H_

#include <memory>

#include "http/http_client.h"
#include "io/stream_factory.h"

namespace kelvara {

// The handler of "http::" + host + target: one GET through `client`; the
// stream it gives holds the body of the response, its head already read.
// Linked into the chain of handlers while it lives.
class THTTPStreamFactory : public TStreamFactory {
 public:
  explicit THTTPStreamFactory(HttpClient& client) : client_(client) {}

  std::unique_ptr<TStream> CreateStream(TextView url, TextView protocol, TextView path,
                                        bool readable, bool writeable) override;

 private:
  HttpClient& client_;
};

}  // namespace kelvara

#endif  // KELVARA_HTTP_HTTP_STREAM_FACTORY_H_
