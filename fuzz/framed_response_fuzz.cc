// Reads HTTP/1.1 responses in the page reader's framed mode, which frames
// the body (Content-Length, chunks or the close) and decodes it (gzip,
// deflate), cut into pieces at arbitrary places.
//
// Arbitrary bytes: whatever the pieces, the reader must come to the same
// page and the same verdict (complete, cut short, failed, cut at the cap,
// connection kept) as when it takes the response whole, and its lines form
// must hand on the bytes of that page.
//
// A response made here from a body the fuzzer chooses, compressed with
// zlib, framed by a length, by chunks of its sizes or by the close: the
// reader must give back that body's page text (cut at the cap), complete,
// and keep the connection exactly when the head allows it.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "http/http_page_reader.h"
#include "support/compressed.h"
#include "support/fed_in_pieces.h"

namespace {

using kelvara::BodyForm;
using kelvara::testing::FramedRead;
using kelvara::testing::WithoutLineEnds;
using kelvara::testing::Wrapping;

using kelvara::fuzzing::Check;

// `response` in pieces of the given sizes, then the rest, then the close
// when asked for, read as `form`.
FramedRead Read(const std::string& response, const std::vector<size_t>& pieces, size_t cap,
                BodyForm form, bool close) {
  return kelvara::testing::ReadFramed(kelvara::testing::CutInPieces(response, pieces), close, form,
                                      cap);
}

std::vector<size_t> Pieces(FuzzedDataProvider& data) {
  std::vector<size_t> pieces(data.ConsumeIntegralInRange<size_t>(0, 8));
  for (size_t& piece : pieces) piece = data.ConsumeIntegralInRange<size_t>(0, 300);
  return pieces;
}

void CheckArbitrary(FuzzedDataProvider& data) {
  const size_t cap =
      data.ConsumeBool() ? data.ConsumeIntegralInRange<size_t>(0, 4096) : kelvara::kMaxBodyBytes;
  const bool close = data.ConsumeBool();
  const std::vector<size_t> pieces = Pieces(data);
  const std::string response = data.ConsumeRemainingBytesAsString();

  const FramedRead whole = Read(response, {}, cap, BodyForm::kPageText, close);
  const FramedRead split = Read(response, pieces, cap, BodyForm::kPageText, close);
  FramedRead lines = Read(response, pieces, cap, BodyForm::kLines, close);
  Check(split == whole);
  Check(lines.page.size() <= cap);
  lines.page = WithoutLineEnds(lines.page);
  Check(lines == whole);
  Check(!whole.keep || (whole.complete && !whole.cut && !whole.after_end &&
                        whole.failure == kelvara::ResponseFailure::kNone));
  Check(!(whole.cut && whole.complete));
}

void CheckMade(FuzzedDataProvider& data) {
  const int coding = data.ConsumeIntegralInRange<int>(0, 3);
  const int framing = data.ConsumeIntegralInRange<int>(0, 2);  // length, chunks, close
  const bool http11 = data.ConsumeBool();
  const bool connection_close = data.ConsumeBool();
  const size_t chunk = data.ConsumeIntegralInRange<size_t>(1, 64);
  const size_t cap =
      data.ConsumeBool() ? data.ConsumeIntegralInRange<size_t>(0, 2048) : kelvara::kMaxBodyBytes;
  const std::vector<size_t> pieces = Pieces(data);
  const std::string body = data.ConsumeRemainingBytesAsString();

  static const char* const kNames[] = {"identity", "gzip", "deflate", "deflate"};
  static const Wrapping kWrappings[] = {Wrapping::kGzip, Wrapping::kGzip, Wrapping::kZlib,
                                        Wrapping::kRawDeflate};
  const std::string coded =
      coding == 0 ? body : kelvara::testing::Compressed(body, kWrappings[coding]);
  std::string response = http11 ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.0 200 OK\r\n";
  response += "Content-Encoding: " + std::string(kNames[coding]) + "\r\n";
  if (connection_close) response += "Connection: close\r\n";
  if (framing == 0)
    response += "Content-Length: " + std::to_string(coded.size()) + "\r\n\r\n" + coded;
  if (framing == 1)
    response += "Transfer-Encoding: chunked\r\n\r\n" + kelvara::testing::Chunked(coded, chunk);
  if (framing == 2) response += "\r\n" + coded;

  const bool cut = body.size() > cap;
  const bool close = framing == 2;
  for (const BodyForm form : {BodyForm::kPageText, BodyForm::kLines}) {
    const FramedRead read = Read(response, pieces, cap, form, close);
    const std::string expected = cut ? body.substr(0, cap) : body;
    Check(read.page == (form == BodyForm::kLines ? expected : WithoutLineEnds(expected)));
    Check(read.cut == cut && read.complete == !cut && !read.cut_short && !read.after_end);
    Check(read.failure == kelvara::ResponseFailure::kNone && read.status == 200);
    Check(read.keep == (!cut && http11 && !connection_close && framing != 2));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  if (data.ConsumeBool()) {
    CheckMade(data);
  } else {
    CheckArbitrary(data);
  }
  return 0;
}
