/*
 * Serves "http" addresses as streams: the address is split into host and target, a socket stream
 * is connected, the request is sent, and the response head is read away so that the caller's first
 * read meets the body.
 */
#include "runtime/http_stream_factory.h"

#include "runtime/socket_stream.h"

namespace kelvara {

std::unique_ptr<TStream> THTTPStreamFactory::CreateStream(TextView, TextView protocol,
                                                          TextView path, bool, bool) {
  // Null for another protocol, and likewise when no connection can be made.
  if (protocol != u"http") return nullptr;
  const HostAndTarget address = SplitHostAndTarget(path);
  std::unique_ptr<TSocketStream> stream = TSocketStream::CreateClient(address.host, kHttpPort);
  if (!stream) return nullptr;
  return RequestPage(std::move(stream), address.host, address.target);
}

void InstallHttpStreamFactory() {
  // The static is set up on the first call only, so later calls add no second handler; it is never
  // deleted.
  static THTTPStreamFactory* const factory = new THTTPStreamFactory();
  (void)factory;
}

HostAndTarget SplitHostAndTarget(TextView address) {
  // Positions count from 1, and 0 means not found: "h/p" gives 2, so the host is "h" and the
  // target "/p".
  const int32_t slash = FindText(address, u"/");
  if (slash == 0) return {Text(address), u"/"};
  return {LeftText(address, slash - 1), SubText(address, slash)};
}

std::string HttpRequestBytes(TextView host, TextView target) {
  Text request = u"GET ";
  request.append(target).append(u" HTTP/1.0\r\nHost: ").append(host).append(u"\r\n\r\n");
  return BytesFromText(request);
}

std::unique_ptr<TStream> RequestPage(std::unique_ptr<TStream> stream,
                                     TextView host, TextView target) {
  // The three request lines go out in one write.
  const std::string request = HttpRequestBytes(host, target);
  stream->Write(request.data(), static_cast<int64_t>(request.size()));
  // The status line and the headers play no part: the body follows the
  // first empty line.
  while (!stream->Eof()) {
    if (stream->ReadLine().empty()) break;
  }
  return stream;
}

}  // namespace kelvara
