#include "scan/name_trie.h"

namespace kelvara {

NameTrie::NameTrie() { Clear(); }

void NameTrie::Clear() {
  name_ids_.assign(1, -1);
  children_.Clear();
  name_count_ = 0;
  seen_.fill(Seen());
  met_names_ = 0;
  new_names_ = 0;
}

template <class View>
int32_t NameTrie::InsertShort(View name) {
  int32_t node = 0;
  for (const auto unit : name) {
    const char16_t c = CharOf(unit);
    // The nodes before the slash stay: they are no name's end.
    if (c == u'/') return -1;
    const int32_t child = Child(node, c);
    node = child >= 0 ? child : AddChild(node, c);
  }
  int32_t& id = name_ids_[static_cast<size_t>(node)];
  if (id < 0) id = name_count_++;
  return id;
}

template int32_t NameTrie::InsertShort(TextView name);
template int32_t NameTrie::InsertShort(std::string_view name);

int32_t NameTrie::AddChild(int32_t node, char16_t c) {
  // The new node's number is its index in name_ids_, so the size is read before the push.
  const auto added = static_cast<int32_t>(name_ids_.size());
  name_ids_.push_back(-1);
  children_.AddNode();
  children_.Add(node, c, added);
  return added;
}

}  // namespace kelvara
