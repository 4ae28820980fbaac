// The page scanner per input byte, beside a plain memchr pass that finds
// every "<" in the same bytes; and the command readers on a scanned page.

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "commands/command.h"
#include "platform/platform.h"
#include "scan/web_parser.h"
#include "scan_pages.h"

namespace kelvara {
namespace {

// As the tool does at start-up.
const bool kMemoryKept = (platform::KeepFreedMemory(), true);

struct Page {
  const char* name;
  std::function<std::string()> make;
};

// The pages built against the scanner at 1 MB, and at 64 KB to 16 MB, where
// their time per byte must stay that of 1 MB: bench/scan_ratios.py prints
// each against the realistic page and against memchr.
// clang-format off
const Page kPages[] = {
    {"realistic", [] { return bench::RealisticPage(300 * 1024); }},
    {"unclosed", [] { return bench::UnclosedPage(1 << 20); }},
    {"distinct", [] { return bench::DistinctPage(1 << 20); }},
    {"hostile", [] { return bench::HostilePage(1 << 20); }},
    {"unclosed_64KB", [] { return bench::UnclosedPage(64 << 10); }},
    {"unclosed_256KB", [] { return bench::UnclosedPage(256 << 10); }},
    {"unclosed_4MB", [] { return bench::UnclosedPage(4 << 20); }},
    {"unclosed_16MB", [] { return bench::UnclosedPage(16 << 20); }},
    {"distinct_64KB", [] { return bench::DistinctPage(64 << 10); }},
    {"distinct_256KB", [] { return bench::DistinctPage(256 << 10); }},
    {"distinct_4MB", [] { return bench::DistinctPage(4 << 20); }},
    {"distinct_16MB", [] { return bench::DistinctPage(16 << 20); }},
    {"hostile_64KB", [] { return bench::HostilePage(64 << 10); }},
    {"hostile_256KB", [] { return bench::HostilePage(256 << 10); }},
    {"hostile_4MB", [] { return bench::HostilePage(4 << 20); }},
    {"hostile_16MB", [] { return bench::HostilePage(16 << 20); }},
};
// clang-format on

// Each page is built once, on first use.
const std::string& Bytes(const Page& page) {
  static std::map<std::string, std::string> built;
  auto it = built.find(page.name);
  if (it == built.end()) it = built.emplace(page.name, page.make()).first;
  return it->second;
}

void CountBytes(benchmark::State& state, size_t bytes) {
  state.counters["ns_per_byte"] = benchmark::Counter(
      static_cast<double>(bytes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// A fresh parser per page, as the tool makes one; the text is moved in and
// taken back, so that only the scan is timed. The run scans a page's bytes
// (BM_Scan); the same page widened to 16-bit text is BM_ScanText.
template <class Parser, class String>
void ScanPage(benchmark::State& state, const std::string& bytes, String text) {
  size_t elements = 0;
  for (auto _ : state) {
    auto parser = Parser::Create();
    parser->LoadFromString(std::move(text));
    elements = parser->Elements.size();
    benchmark::DoNotOptimize(elements);
    text = std::move(parser->PageData);
  }
  state.counters["elements"] = static_cast<double>(elements);
  CountBytes(state, bytes.size());
}

void BM_Scan(benchmark::State& state, const Page& page) {
  ScanPage<ByteWebParser>(state, Bytes(page), Bytes(page));
}

void BM_ScanText(benchmark::State& state, const Page& page) {
  ScanPage<TWebParser>(state, Bytes(page), TextFromBytes(Bytes(page)));
}

void BM_Memchr(benchmark::State& state, const Page& page) {
  const std::string& bytes = Bytes(page);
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
  CountBytes(state, bytes.size());
}

// What the tool does with a command page once it has it: the scan and the
// five readers, which ask the element queries.
void BM_CommandPage(benchmark::State& state, const Page& page) {
  const std::string& bytes = Bytes(page);
  std::string text = bytes;
  TCommand command;
  command.URL = "www.kelvara.com/wiki/index.php?title=EntityMove";
  for (auto _ : state) {
    auto parser = ByteWebParser::Create();
    parser->LoadFromString(std::move(text));
    command.GetName(*parser);
    command.GetCommand(*parser);
    command.GetExample(*parser);
    command.GetDescription(*parser);
    command.GetCommandInfo(*parser);
    text = std::move(parser->PageData);
  }
  if (command.Command.empty() || command.CommandInfo.empty()) state.SkipWithError("no record");
  CountBytes(state, bytes.size());
}

const bool kRegistered = [] {
  for (const Page& page : kPages) {
    const std::string name = page.name;
    benchmark::RegisterBenchmark(("BM_Scan/" + name).c_str(), BM_Scan, page);
    benchmark::RegisterBenchmark(("BM_ScanText/" + name).c_str(), BM_ScanText, page);
    benchmark::RegisterBenchmark(("BM_Memchr/" + name).c_str(), BM_Memchr, page);
  }
  benchmark::RegisterBenchmark("BM_CommandPage/realistic", BM_CommandPage, kPages[0]);
  return true;
}();

}  // namespace
}  // namespace kelvara
