#ifndef KELVARA_SCAN_NAME_TRIE_H_
#define KELVARA_SCAN_NAME_TRIE_H_

#include <cstdint>
#include <vector>

#include "base/text.h"
#include "scan/child_table.h"

namespace kelvara {

// The short tag names of a page, so that one walk from each slash finds
// every name that follows it. A name with a "/" in it is never taken, so a
// walk ends at the next slash at the latest: the walks of a page read each
// character at most once.
class NameTrie {
 public:
  static constexpr size_t kMaxLength = 16;

  NameTrie();
  void Clear();

  // The id of `name`, added if it is new; -1 when it is longer than
  // kMaxLength or holds a "/". Pages are 16-bit text or bytes.
  template <class View>
  int32_t Insert(View name) {
    return name.size() <= kMaxLength ? InsertShort(name) : -1;
  }
  int32_t name_count() const { return name_count_; }

  // Calls `visit(id)` for every name that `text` begins with.
  template <class View, class Visit>
  void ForEachPrefix(View text, Visit visit) const {
    if (name_ids_[0] >= 0) visit(name_ids_[0]);
    int32_t node = 0;
    for (const auto c : text) {
      node = Child(node, CharOf(c));
      if (node < 0) return;
      const int32_t id = name_ids_[static_cast<size_t>(node)];
      if (id >= 0) visit(id);
    }
  }

 private:
  template <class View>
  int32_t InsertShort(View name);
  int32_t Child(int32_t node, char16_t c) const { return children_.Find(node, c); }
  int32_t AddChild(int32_t node, char16_t c);

  std::vector<int32_t> name_ids_;  // per node: the name ending there, or -1
  ChildTable children_;
  int32_t name_count_ = 0;
};

}  // namespace kelvara

#endif  // KELVARA_SCAN_NAME_TRIE_H_
