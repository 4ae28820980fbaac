// Text operations over page-sized texts, as the reference page is built.

#include <benchmark/benchmark.h>

#include "base/text.h"

namespace kelvara {
namespace {

// The size counts 16-bit characters, so the text takes twice as many bytes in memory. The last row
// may go past it.
Text PageLike(size_t bytes) {
  Text page;
  while (page.size() < bytes) {
    page +=
        u"<tr><td class=docleft width=1%><a href=#EntityMove>EntityMove</a></td>"
        u"<td class=docright>Moves an entity.</td></tr>\r";
  }
  return page;
}

void BM_ReplaceAllMarker(benchmark::State& state) {
  Text page = PageLike(static_cast<size_t>(state.range(0)));
  // The marker stands once, in the middle, so a replacement has to keep text on both sides of it.
  page.insert(page.size() / 2, u"<!--FUNCTIONS-->");
  const Text block = PageLike(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReplaceAll(page, u"<!--FUNCTIONS-->", block));
  }
  // The rate counts the page's characters, 307200 for this argument, though the result also holds
  // the block and is about twice as long.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReplaceAllMarker)->Arg(300 << 10);

void BM_LowerText(benchmark::State& state) {
  const Text page = PageLike(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(LowerText(page));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LowerText)->Arg(300 << 10);

}  // namespace
}  // namespace kelvara
