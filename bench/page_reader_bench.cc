// The page reader over a 1 MB page held in memory, taken in pieces of 16 KiB
// (a TLS record's size): the plain reading to the close, the framed reading
// by Content-Length and by chunks, and the framed reading of the same page
// gzipped, which inflates it.

#include <benchmark/benchmark.h>

#include <string>

#include "http/http_page_reader.h"
#include "support/compressed.h"
#include "support/fed_in_pieces.h"

namespace kelvara {
namespace {

constexpr size_t kPiece = 16 * 1024;

std::string MegabyteBody() {
  std::string body;
  for (int i = 0; body.size() < (1 << 20); ++i) {
    body += "<tr><td class=\"mw-line\"><a href=\"/wiki/index.php?title=Entity" + std::to_string(i) +
            "\">Entity" + std::to_string(i) + "</a> moves an entity by x, y and z.</td></tr>\r\n";
  }
  return body;
}

// The size of `body`'s page text.
size_t PageSize(const std::string& body) { return testing::WithoutLineEnds(body).size(); }

// The page read from `response`, taken in pieces of kPiece, then the close.
HttpPageReader ReadOnce(const std::string& response, ResponseMode mode) {
  HttpPageReader reader(kMaxBodyBytes, BodyForm::kPageText, mode);
  for (size_t at = 0; at < response.size(); at += kPiece) {
    reader.Take(std::string_view(response).substr(at, kPiece));
  }
  reader.TakeClose();
  return reader;
}

// `page_size`: the page text's size the reading must come to, checked once
// before the timed runs so that a reader that stopped early times nothing.
void Read(benchmark::State& state, const std::string& response, ResponseMode mode, size_t body_size,
          size_t page_size) {
  const HttpPageReader checked = ReadOnce(response, mode);
  if (!checked.Complete() || checked.Page().size() != page_size) {
    state.SkipWithError("the page did not read whole");
    return;
  }
  for (auto _ : state) {
    const HttpPageReader reader = ReadOnce(response, mode);
    benchmark::DoNotOptimize(reader.Page().size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body_size));
}

void BM_ReadPlain(benchmark::State& state) {
  const std::string body = MegabyteBody();
  Read(state, "HTTP/1.0 200 OK\r\n\r\n" + body, ResponseMode::kUntilClose, body.size(),
       PageSize(body));
}
BENCHMARK(BM_ReadPlain)->Unit(benchmark::kMicrosecond);

void BM_ReadFramedByLength(benchmark::State& state) {
  const std::string body = MegabyteBody();
  Read(state,
       "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
       ResponseMode::kFramed, body.size(), PageSize(body));
}
BENCHMARK(BM_ReadFramedByLength)->Unit(benchmark::kMicrosecond);

void BM_ReadFramedChunks(benchmark::State& state) {
  const std::string body = MegabyteBody();
  // nginx sends chunks of its buffers' size.
  Read(state,
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + testing::Chunked(body, 8192),
       ResponseMode::kFramed, body.size(), PageSize(body));
}
BENCHMARK(BM_ReadFramedChunks)->Unit(benchmark::kMicrosecond);

void BM_ReadFramedGzip(benchmark::State& state) {
  const std::string body = MegabyteBody();
  const std::string gzip = testing::Compressed(body, testing::Wrapping::kGzip, 1);
  state.counters["compressed"] = static_cast<double>(gzip.size());
  Read(state,
       "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
           std::to_string(gzip.size()) + "\r\n\r\n" + gzip,
       ResponseMode::kFramed, body.size(), PageSize(body));
}
BENCHMARK(BM_ReadFramedGzip)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvara
