#ifndef KELVARA_SCAN_BACKWARD_MATCHER_H_
#define KELVARA_SCAN_BACKWARD_MATCHER_H_

#include <array>
#include <cstdint>
#include <vector>

#include "base/text.h"
#include "scan/child_table.h"

namespace kelvara {

// The closing search for the tag names that the name trie does not take:
// long ones, and ones with a "/" in them. Such names can be many and long
// (a run of "<" makes one name per "<", each the rest of the run), so
// nothing here costs more than the page's length, times log of it.
//
// A name runs from after its "<" to the next space or ">", so the names
// that end at the same place are suffixes of one another: read backwards
// they lie on one path of a trie, which is therefore no larger than the
// page. An Aho-Corasick automaton over that trie, reading the page
// backwards, is at each slash in a state whose failure-link ancestors are
// exactly the names that follow the slash. So a name's nearest slash is
// the smallest slash whose state lies in the name's subtree of the
// failure-link tree: numbered depth-first, a subtree is a range, and a
// min-tree over the places that some slash reaches answers for it.
class BackwardMatcher {
 public:
  BackwardMatcher();

  // Forgets the names of the previous page.
  void Clear();
  bool empty() const { return names_.empty(); }

  // Adds the name page[begin, end) (at least two characters), and returns
  // its number. Names that end at one place cost least when they come one
  // after another, longest first, as the order of their "<" gives them.
  int32_t Add(size_t begin, size_t end) {
    names_.push_back(Name{static_cast<int32_t>(begin), static_cast<int32_t>(end)});
    return static_cast<int32_t>(names_.size()) - 1;
  }

  // After the last Add, with every slash of the page (0-based, rising):
  // the trie of the names that may follow a slash, the automaton over it,
  // and its state at each slash that such a name may follow.
  template <class View>
  void Prepare(View page, const std::vector<int32_t>& slashes);

  // The first slash at or after `start` that name number `name` follows,
  // or -1. The calls of a page come with falling `start`.
  int32_t Nearest(int32_t name, int32_t start) {
    const int32_t node = names_[static_cast<size_t>(name)].node;
    if (node < 0) return -1;
    if (next_hit_ < hits_.size() && hits_[next_hit_].slash >= start) StampFrom(start);
    // The reached places in the node's subtree, as a range of leaves.
    const int32_t lo = rank_[static_cast<size_t>(enter_[static_cast<size_t>(node)])];
    const int32_t hi = rank_[static_cast<size_t>(leave_[static_cast<size_t>(node)]) + 1];
    return lo == hi ? -1 : Smallest(static_cast<size_t>(lo), static_cast<size_t>(hi));
  }

 private:
  // A name: where it stands, and its node (-1 when no slash is followed
  // by its first two characters).
  struct Name {
    int32_t begin;
    int32_t end;
    int32_t node = -1;
  };
  // A set of hashed character pairs.
  class PairSet {
   public:
    void Clear() { bits_.fill(0); }
    // Writes only a new pair: slashes in a row would otherwise each wait
    // for the write before.
    void Add(size_t pair) {
      if (!Has(pair)) bits_[pair / 64] |= uint64_t{1} << (pair % 64);
    }
    bool Has(size_t pair) const { return (bits_[pair / 64] >> (pair % 64)) & 1; }

   private:
    std::array<uint64_t, 64> bits_{};
  };
  // A slash and the place of the automaton's state there.
  struct Hit {
    int32_t slash;
    int32_t place;
  };

  // Notes the slash at `slash` (0-based).
  template <class View>
  void AddSlash(View page, size_t slash) {
    if (slash + 3 <= page.size()) {
      slash_pairs_.Add(PairBit(CharOf(page[slash + 1]), CharOf(page[slash + 2])));
    }
  }
  template <class View>
  void AddNames(View page);
  template <class View>
  void LayPath(View page, size_t begin, size_t end);
  // A new child of `parent` for the character at `source`, which it has not yet.
  template <class View>
  int32_t AddChild(int32_t parent, View page, size_t source);
  // Goes down the chain that was laid below `node` as far as the page,
  // read leftwards from `pos` but not past `stop`, agrees with it.
  template <class View>
  int32_t Follow(View page, int32_t node, size_t& pos, size_t stop) const;
  int32_t Step(int32_t state, char16_t c) const;
  template <class View>
  void LinkFailures(View page);
  void NumberFailureTree();
  template <class View>
  void FindHits(View page, const std::vector<int32_t>& slashes);
  void RankHitPlaces();
  // Stamps the hits at or after `start`.
  void StampFrom(int32_t start);
  // The smallest stamp among the leaves [lo, hi), or -1.
  int32_t Smallest(size_t lo, size_t hi) const;
  static size_t PairBit(char16_t first, char16_t second) {
    return (static_cast<size_t>(first) * 0x9E37u + second) % 4096;
  }

  // The reversed trie: per node its depth, parent and failure link, and
  // where in the page its character was read. The nodes that one LayPath
  // adds form a chain, each the first child of the one before, with
  // consecutive numbers and the characters of one stretch of the page read
  // leftwards: per node, the last number of its chain.
  std::vector<int32_t> depth_;
  std::vector<int32_t> parent_;
  std::vector<int32_t> fail_;
  std::vector<int32_t> source_;
  std::vector<int32_t> chain_end_;
  ChildTable children_;
  int32_t max_depth_ = 0;

  std::vector<Name> names_;

  // The nodes along the path of the names that end at `path_end_`.
  std::vector<int32_t> path_;
  size_t path_end_ = 0;

  // The first two characters after every slash, and those of every name
  // in the trie, hashed: a name that no slash is followed by its pair is
  // left out (when the names are many; see sift_names_), and a slash
  // followed by no name's pair is passed without reading the page.
  PairSet slash_pairs_;
  PairSet name_pairs_;
  // Whether slash_pairs_ is filled: only when the names are many for the
  // slashes, this many slashes a name or fewer.
  static constexpr size_t kSlashesPerSiftedName = 64;
  bool sift_names_ = false;

  // Nodes in order of depth (a failure link leads to a shallower node).
  std::vector<int32_t> by_depth_;
  // The failure-link tree in depth-first order: per node its place, and
  // the last place of its subtree.
  std::vector<int32_t> enter_;
  std::vector<int32_t> leave_;

  // The slashes that some state was reached at, from the last one back;
  // the ones up to `next_hit_` are stamped.
  std::vector<Hit> hits_;
  size_t next_hit_ = 0;
  // Per place: how many reached places come before it; the min-tree's
  // leaves are the reached places in order.
  std::vector<int32_t> rank_;
  std::vector<int32_t> stamps_;
  size_t leaves_ = 0;

  std::vector<int32_t> counts_;  // room for counting
};

}  // namespace kelvara

#endif  // KELVARA_SCAN_BACKWARD_MATCHER_H_
