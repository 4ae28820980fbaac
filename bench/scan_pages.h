#ifndef KELVARA_BENCH_SCAN_PAGES_H_
#define KELVARA_BENCH_SCAN_PAGES_H_

// Page texts for the scanner benchmarks, as the fetch hands them over: the
// lines of the page joined with nothing between them.

#include <cstddef>
#include <string>

namespace kelvara::bench {

// A wiki command page in the markup the tool reads (head, summary and
// syntax tables, sections, example, side bar), its sections repeated up to
// about `bytes`: links, images, line breaks and inputs that never close.
std::string RealisticPage(size_t bytes);

// About `bytes` with 20,000 tags a megabyte that never close, and slashes
// in the text between.
std::string UnclosedPage(size_t bytes);

// About `bytes` with 20,000 tags a megabyte, each of a name of its own.
std::string DistinctPage(size_t bytes);

// About `bytes` built against the closing search: runs of "<" without ">",
// tag names of 70 to 200 characters met again by near misses, runs of
// slashes, and a tail without any ">", whose tags search from the start.
std::string HostilePage(size_t bytes);

}  // namespace kelvara::bench

#endif  // KELVARA_BENCH_SCAN_PAGES_H_
