#ifndef KELVARA_RUNTIME_HTTP_STREAM_FACTORY_H_
#define KELVARA_RUNTIME_HTTP_STREAM_FACTORY_H_

#include <memory>
#include <string>

#include "runtime/stream_factory.h"

namespace kelvara {

inline constexpr int kHttpPort = 80;

// The handler of "http::" + host + target: one HTTP/1.0 GET over a new
// connection; the stream it gives holds the body of the response.
class THTTPStreamFactory : public TStreamFactory {
 public:
  std::unique_ptr<TStream> CreateStream(TextView url, TextView protocol,
                                        TextView path, bool readable,
                                        bool writeable) override;
};

// Links the "http" handler into the chain, once for the process.
void InstallHttpStreamFactory();

// A page address, host + target: the host is the text before the first "/",
// the target the rest from that "/" on, or "/" when there is none.
struct HostAndTarget {
  Text host;
  Text target;
};
HostAndTarget SplitHostAndTarget(TextView address);

// The request's bytes: "GET " + target + " HTTP/1.0", "Host: " + host and an
// empty line, each ended by CR LF; one byte per character.
std::string HttpRequestBytes(TextView host, TextView target);

// Sends the GET request for `target` on a connected stream and skips the
// head of the response.
std::unique_ptr<TStream> RequestPage(std::unique_ptr<TStream> stream,
                                     TextView host, TextView target);

}  // namespace kelvara

#endif  // KELVARA_RUNTIME_HTTP_STREAM_FACTORY_H_
