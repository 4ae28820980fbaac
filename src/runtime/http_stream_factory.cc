#include "runtime/http_stream_factory.h"

#include "runtime/socket_stream.h"

namespace kelvara {

std::unique_ptr<TStream> THTTPStreamFactory::CreateStream(TextView, TextView protocol,
                                                          TextView path, bool, bool) {
  if (protocol != u"http") return nullptr;
  const int32_t slash = FindText(path, u"/");
  const Text host = slash == 0 ? Text(path) : LeftText(path, slash - 1);
  const Text target = slash == 0 ? Text(u"/") : SubText(path, slash);
  std::unique_ptr<TSocketStream> stream = TSocketStream::CreateClient(host, kHttpPort);
  if (!stream) return nullptr;
  return RequestPage(std::move(stream), host, target);
}

void InstallHttpStreamFactory() {
  static THTTPStreamFactory* const factory = new THTTPStreamFactory();
  (void)factory;
}

std::unique_ptr<TStream> RequestPage(std::unique_ptr<TStream> stream,
                                     TextView host, TextView target) {
  Text request_line = u"GET ";
  request_line.append(target).append(u" HTTP/1.0");
  Text host_line = u"Host: ";
  host_line.append(host);
  stream->WriteLine(request_line);
  stream->WriteLine(host_line);
  stream->WriteLine(u"");
  // The status line and the headers play no part: the body follows the
  // first empty line.
  while (!stream->Eof()) {
    if (stream->ReadLine().empty()) break;
  }
  return stream;
}

}  // namespace kelvara
