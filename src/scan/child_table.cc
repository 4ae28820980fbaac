/*
 * Sends each child to the first store with room for it: the root's array, its parent's first-child
 * slot, or the hashed table.
 */
#include "scan/child_table.h"

#include <algorithm>

namespace kelvara {
namespace {

constexpr size_t kFirstSize = 256;
// A table this much larger than a fresh one is not kept for the next page.
constexpr size_t kKeptSize = kFirstSize << 8;

}  // namespace

ChildTable::ChildTable() {
  root_.fill(-1);
  first_.resize(1);
  Resize(kFirstSize);
}

void ChildTable::Clear() {
  root_.fill(-1);
  first_.assign(1, First{});
  // Only hashed entries count in used_, so at zero the table is already blank.
  if (used_ == 0) return;
  used_ = 0;
  if (entries_.size() > kKeptSize) {
    // Emptied first, or Resize would carry the old entries over.
    entries_ = std::vector<Entry>();
    Resize(kFirstSize);
    return;
  }
  std::fill(entries_.begin(), entries_.end(), Entry{});
}

void ChildTable::Add(int32_t parent, char16_t c, int32_t child) {
  if (parent == 0 && c < kRootArray) {
    root_[c] = child;
    return;
  }
  First& first = first_[static_cast<size_t>(parent)];
  if (first.child < 0) {
    first = First{child, c, false};
    return;
  }
  first.more = true;
  // At most half full, so a probe always meets a free slot: the 129th entry turns 256 slots into
  // 512.
  if ((used_ + 1) * 2 > entries_.size()) Resize(entries_.size() * 2);
  Place(Entry{parent, child, c});
  ++used_;
}

void ChildTable::Place(const Entry& entry) {
  size_t i = Slot(entry.parent, entry.c);
  while (entries_[i].parent >= 0) i = (i + 1) & mask_;
  entries_[i] = entry;
}

void ChildTable::Resize(size_t size) {
  std::vector<Entry> old = std::move(entries_);
  entries_.assign(size, Entry{});
  // Set before the loop, since Place wraps by it; works only for powers of two.
  mask_ = size - 1;
  for (const Entry& entry : old) {
    if (entry.parent >= 0) Place(entry);
  }
}

}  // namespace kelvara
