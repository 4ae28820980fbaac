#ifndef KELVARA_SCAN_NAME_TRIE_H_
#define KELVARA_SCAN_NAME_TRIE_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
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
  // The same for the name page[begin, end) of a page's bytes, looked up
  // first among the names met before: a page has few names and many tags.
  // On a page whose names are mostly new (each tag a name of its own) that
  // look is in vain: MostlyNew tells the caller when to stop using it.
  int32_t InsertAt(std::string_view page, size_t begin, size_t end) {
    const size_t length = end - begin;
    if (length > kMaxLength) return -1;
    if (page.size() - begin < kMaxLength) return InsertShort(page.substr(begin, length));
    const Key key = KeyOf(page.data() + begin, length);
    Seen& seen = seen_[key.Slot()];
    if (seen.key == key) {
      ++met_names_;
      return seen.id;
    }
    ++new_names_;
    seen = Seen{key, InsertShort(page.substr(begin, length))};
    return seen.id;
  }
  int32_t name_count() const { return name_count_; }
  // The id of the empty name, or -1 if it was not inserted.
  int32_t EmptyNameId() const { return name_ids_[0]; }
  // Whether the names InsertAt was given are mostly new to the page.
  bool MostlyNew() const { return new_names_ > 2 * met_names_ + 64; }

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

  // A name of at most 16 bytes as two words, its bytes past its length
  // zero, and its length.
  struct Key {
    uint64_t low = 0;
    uint64_t high = 0;
    uint64_t length = ~uint64_t{0};  // no name's
    bool operator==(const Key&) const = default;
    size_t Slot() const {
      const uint64_t mixed =
          (low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full) ^ length;
      return static_cast<size_t>((mixed * 0x94D049BB133111EBull) >> 56);
    }
  };
  // Reads the 16 bytes from `at`, which the page holds.
  static Key KeyOf(const char* at, size_t length) {
    static_assert(kMaxLength == 16);
    Key key;
    std::memcpy(&key.low, at, 8);
    std::memcpy(&key.high, at + 8, 8);
    const auto kept = [](size_t bytes) {
      return bytes >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * bytes)) - 1;
    };
    if constexpr (std::endian::native == std::endian::little) {
      key.low &= kept(length);
      key.high &= length > 8 ? kept(length - 8) : 0;
    } else {
      // The words as read hold the bytes the other way round.
      key.low &= ~kept(8 - std::min<size_t>(length, 8));
      key.high &= length > 8 ? ~kept(16 - length) : 0;
    }
    key.length = length;
    return key;
  }
  struct Seen {
    Key key;
    int32_t id = -1;
  };

  std::array<Seen, 256> seen_;     // the names met, by their key's slot
  size_t met_names_ = 0;           // InsertAt's names found there
  size_t new_names_ = 0;           // and not
  std::vector<int32_t> name_ids_;  // per node: the name ending there, or -1
  ChildTable children_;
  int32_t name_count_ = 0;
};

}  // namespace kelvara

#endif  // KELVARA_SCAN_NAME_TRIE_H_
