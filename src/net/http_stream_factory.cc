#include "net/http_stream_factory.h"

#include "net/socket_stream.h"

namespace kelvara {

std::unique_ptr<TStream> THTTPStreamFactory::CreateStream(TextView, TextView protocol,
                                                          TextView path, bool, bool) {
  if (protocol != u"http") return nullptr;
  const HostAndTarget address = SplitHostAndTarget(path);
  HttpClient::Started started = client_.Start(address.host, address.target, BodyForm::kLines);
  if (!started.exchange) return nullptr;
  // The status line and the headers play no part: the body follows the
  // first empty line.
  started.exchange->ReadHead();
  return TSocketStream::Create(std::move(started.exchange));
}

}  // namespace kelvara
