// The page scanner per input byte, beside a plain memchr pass that finds
// every "<" in the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "runtime/platform.h"
#include "scan/web_parser.h"

namespace kelvara {
namespace {

// As the tool does at start-up.
const bool kMemoryKept = (platform::KeepFreedMemory(), true);

// A page in the style of a wiki command page: head, scripts, sidebar,
// tables, links, images and line breaks, about 300 KB.
std::string RealisticPage() {
  std::string page =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\">"
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
      "<link rel=\"stylesheet\" href=\"/skins/monobook/main.css\">"
      "<script type=\"text/javascript\">var wgPageName = \"EntityMove\";"
      "for (var i = 0; i < 10; i++) { if (a < b) x(); }</script></head><body>";
  int n = 0;
  while (page.size() < 300 * 1024) {
    const std::string id = std::to_string(n++);
    page += "<div id=\"content\"><h1 class=\"firstHeading\">Command" + id + "</h1>"
            "<table cellpadding=\"2\" style=\"font-size:95%;background-color:AliceBlue;\">"
            "<tr><td>Moves an entity.<br>See also <a href=\"/wiki/index.php?title=Turn" + id +
            "\" title=\"Turn\">Turn</a>.</td></tr></table>"
            "<p>The entity <b>moves</b> by x, y and z.<img src=\"/images/arrow.png\" alt=\"\"></p>"
            "<pre class=\"de1\">EntityMove(e, 1, 0, 0)<br>Flip()</pre>"
            "<ul><li><a href=\"/wiki/index.php?title=Main_Page\">Main page</a></li>"
            "<li><a href=\"/wiki/index.php?title=Special:Recent\">Recent changes</a></li></ul>"
            "<!-- cached " + id + " --></div>\n";
  }
  return page + "</body></html>";
}

// 1 MB with 20,000 tags that never close, and slashes in the text between.
std::string UnclosedPage() {
  static const char* const kTags[] = {"<br>", "<img src=\"a.png\">", "<meta name=\"x\">",
                                      "<input type=\"text\">", "<hr>"};
  std::string page;
  const size_t filler = (1 << 20) / 20000;
  for (int i = 0; i < 20000; ++i) {
    page += kTags[i % 5];
    std::string text = "text 1/2 and a/z path ";
    while (text.size() < filler - 12) text += "x/y ";
    page += text;
  }
  return page;
}

// 1 MB with 20,000 tags of distinct names.
std::string DistinctPage() {
  std::string page;
  const size_t filler = (1 << 20) / 20000;
  for (int i = 0; i < 20000; ++i) {
    page += "<k" + std::to_string(i) + " class=\"c\">";
    std::string text = "text 1/2 and k/z path ";
    while (text.size() < filler - 20) text += "x/y ";
    page += text;
  }
  return page;
}

std::string PageNamed(int which) {
  switch (which) {
    case 0: return RealisticPage();
    case 1: return UnclosedPage();
    default: return DistinctPage();
  }
}

const char* const kNames[] = {"realistic", "unclosed", "distinct"};

void BM_Scan(benchmark::State& state) {
  const std::string bytes = PageNamed(static_cast<int>(state.range(0)));
  const Text page = TextFromBytes(bytes);
  size_t elements = 0;
  for (auto _ : state) {
    auto parser = TWebParser::Create();
    parser->LoadFromString(page);
    elements = parser->Elements.size();
    benchmark::DoNotOptimize(elements);
  }
  state.SetLabel(kNames[state.range(0)]);
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["ns_per_byte"] = benchmark::Counter(
      static_cast<double>(bytes.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_Memchr(benchmark::State& state) {
  const std::string bytes = PageNamed(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    size_t found = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while ((p = static_cast<const char*>(std::memchr(p, '<', end - p))) != nullptr) {
      ++found;
      ++p;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(kNames[state.range(0)]);
  state.counters["ns_per_byte"] = benchmark::Counter(
      static_cast<double>(bytes.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void Pages(benchmark::internal::Benchmark* b) {
  b->ArgName("page")->DenseRange(0, 2);
}
BENCHMARK(BM_Scan)->Apply(Pages);
BENCHMARK(BM_Memchr)->Apply(Pages);

}  // namespace
}  // namespace kelvara
