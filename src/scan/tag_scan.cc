#include "scan/tag_scan.h"

#include <bit>

#include "scan/char_search.h"

namespace kelvara {

template <class View>
const std::vector<TagSpan>& TagScanner::Scan(View page) {
  tags_.clear();
  slashes_.clear();
  trie_.Clear();
  matcher_.Clear();
  FindTags(page);
  FindClosings(page);
  return tags_;
}

template <class View>
inline void TagScanner::AddTag(View page, size_t at, size_t name_end, size_t close) {
  int32_t id = trie_.Insert(page.substr(at + 1, name_end - at - 1));
  if (id < 0) id = ~matcher_.Add(at + 1, name_end);
  tags_.push_back(TagSpan{static_cast<int32_t>(at), static_cast<int32_t>(close),
                          static_cast<int32_t>(name_end), -1, id});
}

template <class View>
size_t TagScanner::OpenRun(View page, size_t at, size_t& separator, size_t& gt) {
  const size_t n = page.size();
  // A closing tag ("</" and more) is no element. Its "/" is a slash.
  if (at + 1 < n && page[at + 1] == u'/') return at;
  // A run of "<" shares its ">" and the end of its names.
  size_t last = at;
  while (last + 1 < n && page[last + 1] == u'<') ++last;
  // The first space or ">" after the run, and the first ">" after it: both
  // only move forward, so a "<" does not search again for what the one
  // before it found.
  if (separator <= at && separator < n) separator = FindEither(page, u' ', u'>', last + 1);
  size_t close = separator;
  if (separator < n && page[separator] == u' ') {
    if (gt <= separator && gt < n) gt = FindChar(page, u'>', separator + 1);
    close = gt;
  }
  const bool ends_in_slash = page[close - 1] == u'/';
  for (; at <= last; ++at) {
    // A closing tag, or one that closes itself. Its "/" is met next.
    if (close > at + 1 && (page[at + 1] == u'/' || ends_in_slash)) continue;
    AddTag(page, at, separator, close);
  }
  return last;
}

template <class View>
void TagScanner::FindTags(View page) {
  const size_t n = page.size();
  size_t separator = 0;
  size_t gt = 0;
  if constexpr (sizeof(page[0]) == 1) {
    // Bytes: the "<" and the "/" of 64 bytes at a time, as bits; the
    // slashes of a block are listed before its tags are read, which needs
    // no slash. A run of "<" is taken whole, so the bits of its later "<"
    // are passed over.
    size_t next = 0;
    for (size_t base = 0; base < n; base += 64) {
      const ByteMasks masks = Masks64(page, '<', '/', base);
      for (uint64_t slashes = masks.d; slashes != 0; slashes &= slashes - 1) {
        slashes_.push_back(
            static_cast<int32_t>(base + static_cast<size_t>(std::countr_zero(slashes))));
      }
      for (uint64_t opens = masks.c; opens != 0; opens &= opens - 1) {
        const size_t at = base + static_cast<size_t>(std::countr_zero(opens));
        if (at >= next) next = OpenRun(page, at, separator, gt) + 1;
      }
    }
  } else {
    for (size_t at = FindEither(page, u'<', u'/', 0); at < n;
         at = FindEither(page, u'<', u'/', at + 1)) {
      if (page[at] == u'/') {
        slashes_.push_back(static_cast<int32_t>(at));
      } else {
        at = OpenRun(page, at, separator, gt);
      }
    }
  }
}

template <class View>
inline void TagScanner::Pass(View page, size_t slash) {
  const auto at = static_cast<int32_t>(slash);
  trie_.ForEachPrefix(page.substr(slash + 1),
                      [&](int32_t id) { next_at_[static_cast<size_t>(id)] = at; });
}

inline int32_t TagScanner::Closing(size_t tag, int32_t start) {
  const int32_t id = tags_[tag].name;
  return id >= 0 ? next_at_[static_cast<size_t>(id)] : matcher_.Nearest(~id, start);
}

template <class View>
void TagScanner::FindClosings(View page) {
  next_at_.assign(static_cast<size_t>(trie_.name_count()), -1);
  if (!matcher_.empty()) matcher_.Prepare(page, slashes_);
  // Tags in order of falling search start: those with a ">" from the last
  // one back, then those without (they come last in the page), which
  // search from the first character. The slashes at or after a tag's start
  // are passed before it.
  size_t with_close = tags_.size();
  while (with_close > 0 && static_cast<size_t>(tags_[with_close - 1].close) == page.size()) {
    --with_close;
  }
  // Tags that share their ">" (a run of "<") share their start too.
  auto slash = slashes_.rbegin();
  for (size_t i = with_close; i > 0;) {
    const int32_t start = tags_[i - 1].close + 1;
    for (; slash != slashes_.rend() && *slash >= start; ++slash)
      Pass(page, static_cast<size_t>(*slash));
    do {
      --i;
      tags_[i].closing = Closing(i, start);
    } while (i > 0 && tags_[i - 1].close + 1 == start);
  }
  for (; slash != slashes_.rend(); ++slash) Pass(page, static_cast<size_t>(*slash));
  for (size_t i = with_close; i < tags_.size(); ++i) tags_[i].closing = Closing(i, 0);
}

template const std::vector<TagSpan>& TagScanner::Scan(TextView page);
template const std::vector<TagSpan>& TagScanner::Scan(std::string_view page);

}  // namespace kelvara
