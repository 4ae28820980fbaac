#ifndef KELVARA_SCAN_TAG_SCAN_H_
#define KELVARA_SCAN_TAG_SCAN_H_

// The scan behind TWebParser::ParseElements: one pass over the page for its
// opening tags and its slashes (a page's bytes 64 at a time, by the bits of
// their "<" and "/"), then one sweep over the slashes from the last one
// back that finds the closing text ("/" + name) of every tag.
// Short names go through a trie, walked once from each slash; the others
// through the backward matcher. Either way the work grows with the page's
// length, whatever the page holds. The empty name, which every slash is
// followed by, gets its closings from a search of its own, so that the
// sweep passes over the slashes that a slash follows, which no other name
// can follow.

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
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
  // The characters and pairs of characters that follow the slashes of a
  // page: a name that no slash is followed by its first one or two has no
  // closing text.
  class SlashFollowers {
   public:
    void Clear() {
      firsts_.fill(0);
      pairs_.assign(kPairWords, 0);
    }
    void Add(std::string_view page, size_t slash) {
      if (slash + 1 < page.size()) Set(firsts_.data(), Byte(page, slash + 1));
      if (slash + 2 < page.size()) Set(pairs_.data(), Pair(page, slash + 1));
    }
    // Whether a slash may be followed by the name page[begin, end).
    bool MayFollow(std::string_view page, size_t begin, size_t end) const {
      if (end == begin) return true;
      if (end == begin + 1) return Has(firsts_.data(), Byte(page, begin));
      return Has(pairs_.data(), Pair(page, begin));
    }

   private:
    static constexpr size_t kPairWords = (size_t{1} << 16) / 64;
    static size_t Byte(std::string_view page, size_t at) {
      return static_cast<unsigned char>(page[at]);
    }
    static size_t Pair(std::string_view page, size_t at) {
      return Byte(page, at) << 8 | Byte(page, at + 1);
    }
    static void Set(uint64_t* bits, size_t i) { bits[i / 64] |= uint64_t{1} << (i % 64); }
    static bool Has(const uint64_t* bits, size_t i) { return (bits[i / 64] >> (i % 64)) & 1; }

    std::array<uint64_t, 4> firsts_{};
    std::vector<uint64_t> pairs_;  // a vector, so that a scanner moves cheaply
  };

  template <class View>
  void FindTags(View page);
  void FindByteTags(std::string_view page);
  // The tags of the run of "<" from `at`; the last "<" of the run.
  // `separator` and `gt` are the last space or ">" and ">" found.
  template <class View>
  size_t OpenRun(View page, size_t at, size_t& separator, size_t& gt);
  template <class View>
  void AddTag(View page, size_t at, size_t name_end, size_t close);
  // Puts the names that waited into the trie or the matcher, or marks
  // them kNoClosing when no slash is followed by their start: on a page of
  // new names most are such, and the trie stays small.
  void PlaceWaitingNames(std::string_view page);
  template <class View>
  void FindClosings(View page);
  // The closings of the tags with the empty name `id`: the first slash of
  // any kind from their search start, which the slashes left out of
  // slashes_ may be.
  void CloseEmptyNames(std::string_view page, int32_t id);
  template <class View>
  void Pass(View page, size_t slash);
  // The closing text of a tag whose search starts at `start`, once the
  // slashes from there on are passed.
  int32_t Closing(size_t tag, int32_t start);

  // TagSpan::name of a name that waits, and of one that nothing closes.
  static constexpr int32_t kNameWaits = std::numeric_limits<int32_t>::min();
  static constexpr int32_t kNoClosing = kNameWaits + 1;

  std::vector<TagSpan> tags_;
  std::vector<int32_t> slashes_;  // in a page's bytes, not those that a slash follows
  std::vector<int32_t> next_at_;  // per trie id: the nearest "/" + name passed
  NameTrie trie_;
  BackwardMatcher matcher_;
  bool names_wait_ = false;
  SlashFollowers followers_;
};

}  // namespace kelvara

#endif  // KELVARA_SCAN_TAG_SCAN_H_
