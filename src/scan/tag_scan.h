#ifndef KELVARA_SCAN_TAG_SCAN_H_
#define KELVARA_SCAN_TAG_SCAN_H_

// The scan behind TWebParser::ParseElements: one pass over the page for its
// opening tags and its slashes (a page's bytes 64 at a time, by the bits of
// their "<" and "/"), then one sweep over the slashes from the last one
// back that finds the closing text ("/" + name) of every tag.
// Short names go through a trie, walked once from each slash; the others
// through the backward matcher. Either way the work grows with the page's
// length, whatever the page holds.

#include <cstdint>
#include <vector>

#include "base/text.h"
#include "scan/backward_matcher.h"
#include "scan/name_trie.h"

namespace kelvara {

// An opening tag, by 0-based positions in the page text (which fit in 32
// bits, as the element's fields do).
struct TagSpan {
  int32_t open;      // the "<"
  int32_t close;     // the first ">" after it; the page's size when there is none
  int32_t name_end;  // the first space or ">" after the "<", or the page's size
  int32_t closing;   // the "/" of the first "/" + name from the search start; -1 if none
  int32_t name;      // the scan's own: the name's id in the trie, or ~ its number in the matcher
};

// Keeps its tables from page to page, so that a scan allocates nothing
// once the pages stop growing.
class TagScanner {
 public:
  // Every opening tag of `page` in order with its closing text, searched
  // from the character after its ">" (from the first character when it has
  // none). Closing tags ("</x>") and tags that close themselves ("<x/>")
  // are left out. Valid until the next Scan.
  // The page is 16-bit text or bytes.
  template <class View>
  const std::vector<TagSpan>& Scan(View page);

 private:
  template <class View>
  void FindTags(View page);
  void FindByteTags(std::string_view page);
  // The tags of the run of "<" from `at`; the last "<" of the run.
  // `separator` and `gt` are the last space or ">" and ">" found.
  template <class View>
  size_t OpenRun(View page, size_t at, size_t& separator, size_t& gt);
  template <class View>
  void AddTag(View page, size_t at, size_t name_end, size_t close);
  template <class View>
  void FindClosings(View page);
  template <class View>
  void Pass(View page, size_t slash);
  // The closing text of a tag whose search starts at `start`, once the
  // slashes from there on are passed.
  int32_t Closing(size_t tag, int32_t start);

  std::vector<TagSpan> tags_;
  std::vector<int32_t> slashes_;
  std::vector<int32_t> next_at_;  // per trie id: the nearest "/" + name passed
  NameTrie trie_;
  BackwardMatcher matcher_;
};

}  // namespace kelvara

#endif  // KELVARA_SCAN_TAG_SCAN_H_
