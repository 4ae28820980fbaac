#include "http/http_stream_factory.h"

#include "http/socket_stream.h"

namespace kelvara {

std::unique_ptr<TStream> THTTPStreamFactory::CreateStream(TextView, TextView protocol,
                                                          TextView path, bool, bool) {
  if (protocol != u"http") return nullptr;
  const HostAndTarget address = SplitHostAndTarget(path);
  // The status line and the headers play no part beyond a move to HTTPS:
  // the body follows the first empty line.
  FetchedPage page;
  std::unique_ptr<HttpExchange> exchange =
      client_.Open(address.host, address.target, BodyForm::kLines, &page);
  // A page that could not be asked for gives no stream, whatever the reason.
  if (!exchange) return nullptr;
  return TSocketStream::Create(std::move(exchange));
}

}  // namespace kelvara
