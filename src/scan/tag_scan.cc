#include "scan/tag_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kelvara {
namespace {

// Names longer than this are searched for one by one instead of through the
// trie, so that odd pages (long runs of "<" without ">") cannot grow it.
constexpr size_t kMaxTrieName = 64;

// Children of trie nodes below the root: an open-addressing table keyed by
// (parent, character), so every step of a walk is one probe.
class ChildTable {
 public:
  ChildTable() { Resize(256); }

  int32_t Find(int32_t parent, char16_t c) const {
    for (size_t i = Slot(parent, c);; i = (i + 1) & mask_) {
      const Entry& entry = entries_[i];
      if (entry.parent < 0) return -1;
      if (entry.parent == parent && entry.c == c) return entry.child;
    }
  }

  void Add(int32_t parent, char16_t c, int32_t child) {
    if ((used_ + 1) * 2 > entries_.size()) Resize(entries_.size() * 2);
    Place(Entry{parent, child, c});
    ++used_;
  }

 private:
  struct Entry {
    int32_t parent = -1;
    int32_t child = -1;
    char16_t c = 0;
  };

  size_t Slot(int32_t parent, char16_t c) const {
    const uint64_t key = (static_cast<uint64_t>(parent) << 16) | c;
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
  }

  void Place(const Entry& entry) {
    size_t i = Slot(entry.parent, entry.c);
    while (entries_[i].parent >= 0) i = (i + 1) & mask_;
    entries_[i] = entry;
  }

  void Resize(size_t size) {
    std::vector<Entry> old = std::move(entries_);
    entries_.assign(size, Entry{});
    mask_ = size - 1;
    for (const Entry& entry : old) {
      if (entry.parent >= 0) Place(entry);
    }
  }

  std::vector<Entry> entries_;
  size_t mask_ = 0;
  size_t used_ = 0;
};

// The names of the tags, so that one walk from each slash finds every name
// that follows it.
class NameTrie {
 public:
  NameTrie() : name_ids_(1, -1) { root_ascii_.fill(-1); }

  int32_t Insert(TextView name) {
    int32_t node = 0;
    for (const char16_t c : name) node = ChildOrAdd(node, c);
    int32_t& id = name_ids_[static_cast<size_t>(node)];
    if (id < 0) id = name_count_++;
    return id;
  }

  int32_t name_count() const { return name_count_; }

  // Calls `visit(id)` for every name that `text` begins with.
  template <class Visit>
  void ForEachPrefix(TextView text, Visit visit) const {
    int32_t node = 0;
    if (name_ids_[0] >= 0) visit(name_ids_[0]);
    for (const char16_t c : text) {
      node = Child(node, c);
      if (node < 0) return;
      const int32_t id = name_ids_[static_cast<size_t>(node)];
      if (id >= 0) visit(id);
    }
  }

 private:
  int32_t Child(int32_t node, char16_t c) const {
    if (node == 0 && c < 128) return root_ascii_[c];
    return children_.Find(node, c);
  }

  int32_t ChildOrAdd(int32_t node, char16_t c) {
    const int32_t found = Child(node, c);
    if (found >= 0) return found;
    const int32_t added = static_cast<int32_t>(name_ids_.size());
    name_ids_.push_back(-1);
    if (node == 0 && c < 128) {
      root_ascii_[c] = added;
    } else {
      children_.Add(node, c, added);
    }
    return added;
  }

  std::vector<int32_t> name_ids_;  // per node: the name ending there, or -1
  std::array<int32_t, 128> root_ascii_;
  ChildTable children_;
  int32_t name_count_ = 0;
};

// Finds the next position of one character, and remembers it so that the
// questions of a scan, whose positions only grow, read the page once.
class NextChar {
 public:
  NextChar(TextView text, char16_t c) : text_(text), c_(c) {}
  // The 0-based index of the first `c` after `after`, or the text's size.
  size_t After(size_t after) {
    if (found_ == kUnset || (found_ <= after && found_ < text_.size())) {
      found_ = FindChar(text_, c_, after + 1);
    }
    return found_;
  }

 private:
  static constexpr size_t kUnset = static_cast<size_t>(-1);
  TextView text_;
  char16_t c_;
  size_t found_ = kUnset;
};

// The first "/" + name at or after `start` (1-based), looked for among the
// page's slashes one by one.
int32_t FindClosingDirectly(TextView page, const std::vector<int32_t>& slashes,
                            TextView name, int32_t start) {
  for (auto it = std::lower_bound(slashes.begin(), slashes.end(), start);
       it != slashes.end(); ++it) {
    const size_t after = static_cast<size_t>(*it);  // 0-based index after the "/"
    if (page.size() - after < name.size()) return 0;
    if (page.compare(after, name.size(), name) == 0) return *it;
  }
  return 0;
}

}  // namespace

size_t FindChar(TextView text, char16_t c, size_t from) {
  const char16_t* data = text.data();
  const size_t n = text.size();
  size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0001000100010001ull;
    constexpr uint64_t kHighs = 0x8000800080008000ull;
    const uint64_t pattern = kOnes * c;
    for (; i + 4 <= n; i += 4) {
      uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      const uint64_t x = word ^ pattern;
      const uint64_t zero_lanes = (x - kOnes) & ~x & kHighs;
      if (zero_lanes != 0) return i + std::countr_zero(zero_lanes) / 16;
    }
  }
  for (; i < n; ++i) {
    if (data[i] == c) return i;
  }
  return n;
}

std::vector<TagSpan> FindOpeningTags(TextView page) {
  std::vector<TagSpan> tags;
  const size_t n = page.size();
  NextChar next_gt(page, u'>');
  NextChar next_space(page, u' ');
  for (size_t a = FindChar(page, u'<', 0); a < n; a = FindChar(page, u'<', a + 1)) {
    const size_t b = next_gt.After(a);            // n when there is none
    const size_t tag_end = b;                     // one past the tag text
    const size_t name_end = std::min(next_space.After(a), tag_end);
    if (tag_end > a + 1) {
      if (page[a + 1] == u'/' || page[tag_end - 1] == u'/') continue;
    }
    tags.push_back(TagSpan{static_cast<int32_t>(a + 1),
                           b < n ? static_cast<int32_t>(b + 1) : 0,
                           static_cast<int32_t>(name_end - a - 1)});
  }
  return tags;
}

void FindClosings(TextView page, std::vector<TagSpan>& tags) {
  std::vector<int32_t> slashes;  // 1-based
  for (size_t s = FindChar(page, u'/', 0); s < page.size(); s = FindChar(page, u'/', s + 1)) {
    slashes.push_back(static_cast<int32_t>(s + 1));
  }
  const auto name_of = [&](const TagSpan& tag) {
    return page.substr(static_cast<size_t>(tag.open), static_cast<size_t>(tag.name_length));
  };
  const auto start_of = [](const TagSpan& tag) { return tag.close == 0 ? 1 : tag.close + 1; };

  NameTrie trie;
  std::vector<int32_t> name_ids(tags.size(), -1);
  for (size_t i = 0; i < tags.size(); ++i) {
    const TextView name = name_of(tags[i]);
    if (name.size() <= kMaxTrieName) name_ids[i] = trie.Insert(name);
  }

  // Tags in order of falling search start: those with a ">" from the last
  // one back, then those without, which search from the first character.
  std::vector<size_t> order;
  order.reserve(tags.size());
  for (size_t i = tags.size(); i-- > 0;) {
    if (tags[i].close != 0) order.push_back(i);
  }
  for (size_t i = 0; i < tags.size(); ++i) {
    if (tags[i].close == 0) order.push_back(i);
  }

  // Sweep the slashes from the last one back; next_at[id] is the nearest
  // "/" + name seen so far, so at a tag's start it is the first one after it.
  std::vector<int32_t> next_at(static_cast<size_t>(trie.name_count()), 0);
  auto slash = slashes.rbegin();
  for (const size_t i : order) {
    const int32_t start = start_of(tags[i]);
    for (; slash != slashes.rend() && *slash >= start; ++slash) {
      const int32_t at = *slash;
      trie.ForEachPrefix(page.substr(static_cast<size_t>(at)),
                         [&](int32_t id) { next_at[static_cast<size_t>(id)] = at; });
    }
    tags[i].closing = name_ids[i] >= 0
                          ? next_at[static_cast<size_t>(name_ids[i])]
                          : FindClosingDirectly(page, slashes, name_of(tags[i]), start);
  }
}

}  // namespace kelvara
