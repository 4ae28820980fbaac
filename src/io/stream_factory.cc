#include "io/stream_factory.h"

#include "io/c_stream.h"

namespace kelvara {
namespace {
TStreamFactory* chain_head = nullptr;
}  // namespace

TStreamFactory::TStreamFactory() : _succ(chain_head) { chain_head = this; }

TStreamFactory::~TStreamFactory() {
  for (TStreamFactory** link = &chain_head; *link != nullptr; link = &(*link)->_succ) {
    if (*link == this) {
      *link = _succ;
      return;
    }
  }
}

TStreamFactory* TStreamFactory::Head() { return chain_head; }

std::unique_ptr<TStream> OpenResource(TextView url, bool readable, bool writeable, int* error) {
  Text protocol;
  Text path;
  if (!url.empty()) {
    const int32_t split = FindText(url, u"::");
    if (split == 0) return TCStream::OpenFile(url, readable, writeable, error);
    protocol = LowerText(LeftText(url, split - 1));
    path = SubText(url, split + 2);
  }
  for (TStreamFactory* f = TStreamFactory::Head(); f != nullptr; f = f->Next()) {
    if (auto stream = f->CreateStream(url, protocol, path, readable, writeable)) {
      return stream;
    }
  }
  return nullptr;
}

std::unique_ptr<TStream> OpenResourceForReading(TextView url, int* error) {
  return OpenResource(url, true, false, error);
}

std::unique_ptr<TStream> OpenResourceForWriting(TextView url, int* error) {
  return OpenResource(url, false, true, error);
}

std::unique_ptr<TStream> OpenSeekable(TextView url, bool readable, bool writeable, int* error) {
  return OpenResource(url, readable, writeable, error);
}

std::unique_ptr<TStream> OpenSeekableForReading(TextView url, int* error) {
  return OpenSeekable(url, true, false, error);
}

std::unique_ptr<TStream> OpenSeekableForWriting(TextView url, int* error) {
  return OpenSeekable(url, false, true, error);
}

}  // namespace kelvara
