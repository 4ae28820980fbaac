#ifndef KELVARA_IO_STREAM_FACTORY_H_
#define KELVARA_IO_STREAM_FACTORY_H_

#include <memory>

#include "base/status.h"
#include "io/stream.h"

namespace kelvara {

// A protocol handler. Every handler is linked into one chain when it is
// made, at its head, so the newest handler is asked first.
//
// Threads: the chain is not locked. Handlers are made and discarded on the
// main thread, before the first open that may ask them and after the last;
// opens may then come from any thread, and a handler's CreateStream must
// allow that. A handler unlinks itself when it is discarded.
class TStreamFactory {
 public:
  TStreamFactory();
  virtual ~TStreamFactory();
  TStreamFactory(const TStreamFactory&) = delete;
  TStreamFactory& operator=(const TStreamFactory&) = delete;

  // A stream for `path` when this handler serves `protocol` (lower case),
  // otherwise no stream.
  virtual std::unique_ptr<TStream> CreateStream(TextView url, TextView protocol, TextView path,
                                                bool readable, bool writeable) = 0;

  static TStreamFactory* Head();
  TStreamFactory* Next() const { return _succ; }

 private:
  TStreamFactory* _succ = nullptr;
};

// Resource text: protocol + "::" + rest goes to the handler chain; any other
// text is a file path (TCStream::OpenFile). Each open comes in two forms,
// overloads of one name, neither of which raises:
//  - with a last parameter `stream`: the stream in `*stream` (none on
//    failure), or why there is none: for a file the system's reason, for
//    any other text Status::NoStream() (a handler gives no reason);
//  - without it: the stream, or none.
// ForReading is (true, false), ForWriting (false, true).
Status OpenResource(TextView url, bool readable, bool writeable, std::unique_ptr<TStream>* stream);
Status OpenResourceForReading(TextView url, std::unique_ptr<TStream>* stream);
Status OpenResourceForWriting(TextView url, std::unique_ptr<TStream>* stream);
std::unique_ptr<TStream> OpenResource(TextView url, bool readable, bool writeable);
std::unique_ptr<TStream> OpenResourceForReading(TextView url);
std::unique_ptr<TStream> OpenResourceForWriting(TextView url);

// The same opens, in the form used for the tool's own files.
Status OpenSeekable(TextView url, bool readable, bool writeable, std::unique_ptr<TStream>* stream);
Status OpenSeekableForReading(TextView url, std::unique_ptr<TStream>* stream);
Status OpenSeekableForWriting(TextView url, std::unique_ptr<TStream>* stream);
std::unique_ptr<TStream> OpenSeekable(TextView url, bool readable, bool writeable);
std::unique_ptr<TStream> OpenSeekableForReading(TextView url);
std::unique_ptr<TStream> OpenSeekableForWriting(TextView url);

}  // namespace kelvara

#endif  // KELVARA_IO_STREAM_FACTORY_H_
