#include "net/http_stream_factory.h"

#include "net/socket_stream.h"

namespace kelvara {

std::unique_ptr<TStream> THTTPStreamFactory::CreateStream(TextView, TextView protocol,
                                                          TextView path, bool, bool) {
  if (protocol != u"http") return nullptr;
  const HostAndTarget address = SplitHostAndTarget(path);
  // The status line and the headers play no part beyond a move to HTTPS:
  // the body follows the first empty line.
  HttpClient::Opened opened = client_.Open(address.host, address.target, BodyForm::kLines);
  if (!opened.exchange) return nullptr;
  return TSocketStream::Create(std::move(opened.exchange));
}

}  // namespace kelvara
