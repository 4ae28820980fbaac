/*
 * Turns a resource text into an open stream. The text is split at its first "::"; without one it
 * is opened as a file, otherwise the handlers on a shared linked chain are asked in turn until one
 * returns a stream. The other open functions only fix the access flags or drop the status, and all
 * of them end in the OpenResource that fills `*stream`.
 */
#include "io/stream_factory.h"

#include "io/c_stream.h"

namespace kelvara {
namespace {
// Set before any constructor runs, so a handler with static storage in another source file can
// link itself in during start-up.
TStreamFactory* chain_head = nullptr;
}  // namespace

TStreamFactory::TStreamFactory() : _succ(chain_head) { chain_head = this; }

TStreamFactory::~TStreamFactory() {
  // Walks the links rather than the handlers, so unlinking the head and unlinking a later handler
  // are the same assignment.
  for (TStreamFactory** link = &chain_head; *link != nullptr; link = &(*link)->_succ) {
    if (*link == this) {
      *link = _succ;
      return;
    }
  }
}

TStreamFactory* TStreamFactory::Head() { return chain_head; }

Status OpenResource(TextView url, bool readable, bool writeable, std::unique_ptr<TStream>* stream) {
  // Cleared first, so a failed open cannot leave the caller's earlier stream in place.
  stream->reset();
  Text protocol;
  Text path;
  // An empty text is not treated as a file path: it reaches the handlers with an empty protocol
  // and path.
  if (!url.empty()) {
    const int32_t split = FindText(url, u"::");
    if (split == 0) {
      // OpenFile fills a pointer to the derived type, which is then moved into the base pointer;
      // on failure its status is passed on unchanged.
      std::unique_ptr<TCStream> file;
      const Status opened = TCStream::OpenFile(url, readable, writeable, &file);
      *stream = std::move(file);
      return opened;
    }
    // Positions count from 1 and 0 means not found. For "HTTP::wiki/Page" the split is 5: the
    // protocol is the first 4 characters in lower case, and the path starts at 7 with "wiki/Page".
    protocol = LowerText(LeftText(url, split - 1));
    path = SubText(url, split + 2);
  }
  for (TStreamFactory* f = TStreamFactory::Head(); f != nullptr; f = f->Next()) {
    if (auto opened = f->CreateStream(url, protocol, path, readable, writeable)) {
      *stream = std::move(opened);
      return Status();
    }
  }
  return Status::NoStream();
}

Status OpenResourceForReading(TextView url, std::unique_ptr<TStream>* stream) {
  return OpenResource(url, true, false, stream);
}

Status OpenResourceForWriting(TextView url, std::unique_ptr<TStream>* stream) {
  return OpenResource(url, false, true, stream);
}

std::unique_ptr<TStream> OpenResource(TextView url, bool readable, bool writeable) {
  std::unique_ptr<TStream> stream;
  // This form gives no reason: a failed open is a missing stream.
  OpenResource(url, readable, writeable, &stream).IgnoreError();
  return stream;
}

std::unique_ptr<TStream> OpenResourceForReading(TextView url) {
  return OpenResource(url, true, false);
}

std::unique_ptr<TStream> OpenResourceForWriting(TextView url) {
  return OpenResource(url, false, true);
}

Status OpenSeekable(TextView url, bool readable, bool writeable, std::unique_ptr<TStream>* stream) {
  return OpenResource(url, readable, writeable, stream);
}

Status OpenSeekableForReading(TextView url, std::unique_ptr<TStream>* stream) {
  return OpenSeekable(url, true, false, stream);
}

Status OpenSeekableForWriting(TextView url, std::unique_ptr<TStream>* stream) {
  return OpenSeekable(url, false, true, stream);
}

std::unique_ptr<TStream> OpenSeekable(TextView url, bool readable, bool writeable) {
  return OpenResource(url, readable, writeable);
}

std::unique_ptr<TStream> OpenSeekableForReading(TextView url) {
  return OpenSeekable(url, true, false);
}

std::unique_ptr<TStream> OpenSeekableForWriting(TextView url) {
  return OpenSeekable(url, false, true);
}

}  // namespace kelvara
