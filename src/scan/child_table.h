#ifndef KELVARA_SCAN_CHILD_TABLE_H_
#define KELVARA_SCAN_CHILD_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvara {

// The children of the nodes of a trie whose root is node 0. Most steps of a
// walk need no probe: the root's children for the common characters stand
// in an array, and every node keeps its first child beside it (the paths
// of long names have one child per node). The other children go into an
// open-addressing table keyed by (parent, character).
class ChildTable {
 public:
  ChildTable();

  // Empties the table; one that a large page grew is given back.
  void Clear();

  // The child of `parent` for `c`, or -1.
  int32_t Find(int32_t parent, char16_t c) const {
    if (parent == 0 && c < kRootArray) return root_[c];
    const First& first = first_[static_cast<size_t>(parent)];
    if (first.c == c && first.child >= 0) return first.child;
    return first.more ? Probe(parent, c) : -1;
  }

  // Adds the next node, without children; the root is there from the start.
  void AddNode() { first_.emplace_back(); }
  // Adds `child` as the child of `parent` for `c`, which it has not yet.
  void Add(int32_t parent, char16_t c, int32_t child);

 private:
  static constexpr char16_t kRootArray = 128;

  struct First {
    int32_t child = -1;
    char16_t c = 0;
    bool more = false;  // whether the table holds further children
  };
  struct Entry {
    int32_t parent = -1;
    int32_t child = -1;
    char16_t c = 0;
  };

  int32_t Probe(int32_t parent, char16_t c) const {
    for (size_t i = Slot(parent, c);; i = (i + 1) & mask_) {
      const Entry& entry = entries_[i];
      if (entry.parent < 0) return -1;
      if (entry.parent == parent && entry.c == c) return entry.child;
    }
  }

  size_t Slot(int32_t parent, char16_t c) const {
    const uint64_t key = (static_cast<uint64_t>(parent) << 16) | c;
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
  }

  void Place(const Entry& entry);
  void Resize(size_t size);

  std::array<int32_t, kRootArray> root_;
  std::vector<First> first_;  // per node
  std::vector<Entry> entries_;
  size_t mask_ = 0;
  size_t used_ = 0;
};

}  // namespace kelvara

#endif  // KELVARA_SCAN_CHILD_TABLE_H_
