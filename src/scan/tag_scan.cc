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
  if constexpr (sizeof(page[0]) == 1) {
    if (names_wait_) PlaceWaitingNames(page);
  }
  FindClosings(page);
  // Only the walk of a page's bytes leaves slashes out of the sweep. Apart
  // from the sweep, whose loop it would crowd.
  if constexpr (sizeof(page[0]) == 1) {
    if (const int32_t empty = trie_.EmptyNameId(); empty >= 0) CloseEmptyNames(page, empty);
  }
  return tags_;
}

template <class View>
inline void TagScanner::AddTag(View page, size_t at, size_t name_end, size_t close) {
  int32_t id;
  if constexpr (sizeof(page[0]) == 1) {
    // On a page whose names are mostly new, a short name waits until the
    // slashes are known (PlaceWaitingNames).
    if (trie_.MostlyNew() && name_end - at - 1 <= NameTrie::kMaxLength) {
      names_wait_ = true;
      id = kNameWaits;
    } else {
      id = trie_.InsertAt(page, at + 1, name_end);
    }
  } else {
    id = trie_.Insert(page.substr(at + 1, name_end - at - 1));
  }
  if (id < 0 && id != kNameWaits) id = ~matcher_.Add(at + 1, name_end);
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
  if constexpr (sizeof(page[0]) == 1) {
    FindByteTags(page);
  } else {
    const size_t n = page.size();
    size_t separator = 0;
    size_t gt = 0;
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

namespace {

// The bits of `mask` from bit `from` on (0 when `from` is 64 or more).
inline uint64_t From(uint64_t mask, size_t from) {
  return from >= 64 ? 0 : mask & (~uint64_t{0} << from);
}

// The first set bit from bit `from` on of the 128 bits `low` then `high`;
// 128 when there is none.
inline size_t FirstFrom(uint64_t low, uint64_t high, size_t from) {
  if (from < 64) {
    if (const uint64_t found = From(low, from)) return static_cast<size_t>(std::countr_zero(found));
    from = 64;
  }
  const uint64_t found = From(high, from - 64);
  return found != 0 ? 64 + static_cast<size_t>(std::countr_zero(found)) : 128;
}

enum Mark { kOpen, kSlash, kClose, kSpace };
constexpr std::array<char, 4> kMarks = {'<', '/', '>', ' '};

}  // namespace

// The bytes of a block of 64 and what their tags need are read from the
// masks of "<", "/", ">" and " " of the block and of the one after it; only
// what lies further is searched for.
void TagScanner::FindByteTags(std::string_view page) {
  const size_t n = page.size();
  // The last space or ">" and ">" found: each is the first from somewhere
  // before the tag being read, and only moves forward, so that a tag does
  // not search again for what one before it found.
  size_t separator = 0;
  size_t gt = 0;
  size_t next = 0;  // the first "<" not yet read
  std::array<uint64_t, 4> here = Masks64(page, kMarks, 0);
  for (size_t base = 0; base < n; base += 64) {
    const std::array<uint64_t, 4> ahead =
        base + 64 < n ? Masks64(page, kMarks, base + 64) : std::array<uint64_t, 4>{};
    // A slash that another follows is left out: no name but the empty one
    // starts with "/" (CloseEmptyNames).
    const uint64_t slash_after = (here[kSlash] >> 1) | (ahead[kSlash] << 63);
    for (uint64_t slashes = here[kSlash] & ~slash_after; slashes != 0; slashes &= slashes - 1) {
      slashes_.push_back(
          static_cast<int32_t>(base + static_cast<size_t>(std::countr_zero(slashes))));
    }
    const uint64_t ends = here[kClose] | here[kSpace];
    const uint64_t ends_ahead = ahead[kClose] | ahead[kSpace];
    // A closing tag ("</" and more) is no element; its "/" is a slash. (A
    // "<" of a run that "/" follows is passed with its run.)
    const uint64_t before_slash = (here[kSlash] >> 1) | (ahead[kSlash] << 63);
    for (uint64_t opens = From(here[kOpen] & ~before_slash, next - std::min(next, base));
         opens != 0; opens = From(opens, next - base)) {
      const size_t bit = static_cast<size_t>(std::countr_zero(opens));
      const size_t at = base + bit;
      // A run of "<" shares its ">" and the end of its names.
      size_t last = at + static_cast<size_t>(std::countr_one(here[kOpen] >> bit)) - 1;
      if (last == base + 63) {
        while (last + 1 < n && page[last + 1] == '<') ++last;
      }
      next = last + 1;
      // The first space or ">" after the run, then the first ">" from there.
      if (separator <= at && separator < n) {
        const size_t found = FirstFrom(ends, ends_ahead, last + 1 - base);
        separator =
            found < 128 ? base + found : FindEither(page, ' ', '>', std::max(last + 1, base + 128));
      }
      if (gt < separator) {
        const size_t found = FirstFrom(here[kClose], ahead[kClose], separator - base);
        gt = found < 128 ? base + found : FindChar(page, '>', std::max(separator, base + 128));
      }
      const size_t close = gt;
      const bool ends_in_slash = page[close - 1] == '/';
      for (size_t tag = at; tag <= last; ++tag) {
        // A tag that closes itself. The run's last "<" may be a closing
        // tag too.
        if (close > tag + 1 && (page[tag + 1] == '/' || ends_in_slash)) continue;
        AddTag(page, tag, separator, close);
      }
    }
    here = ahead;
  }
}

void TagScanner::PlaceWaitingNames(std::string_view page) {
  followers_.Clear();
  for (const int32_t slash : slashes_) followers_.Add(page, static_cast<size_t>(slash));
  for (TagSpan& tag : tags_) {
    if (tag.name != kNameWaits) continue;
    const auto begin = static_cast<size_t>(tag.open) + 1;
    const auto end = static_cast<size_t>(tag.name_end);
    if (!followers_.MayFollow(page, begin, end)) {
      tag.name = kNoClosing;
      continue;
    }
    const int32_t id = trie_.Insert(page.substr(begin, end - begin));
    tag.name = id >= 0 ? id : ~matcher_.Add(begin, end);
  }
  names_wait_ = false;
}

template <class View>
inline void TagScanner::Pass(View page, size_t slash) {
  const auto at = static_cast<int32_t>(slash);
  trie_.ForEachPrefix(page.substr(slash + 1),
                      [&](int32_t id) { next_at_[static_cast<size_t>(id)] = at; });
}

inline int32_t TagScanner::Closing(size_t tag, int32_t start) {
  const int32_t id = tags_[tag].name;
  if (id == kNoClosing) return -1;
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

void TagScanner::CloseEmptyNames(std::string_view page, int32_t id) {
  const size_t n = page.size();
  // The first slash from `from` is that of every start from `from` up to it.
  size_t from = n + 1;
  size_t slash = n;
  for (TagSpan& tag : tags_) {
    if (tag.name != id) continue;
    const size_t start =
        static_cast<size_t>(tag.close) == n ? 0 : static_cast<size_t>(tag.close) + 1;
    if (start < from || start > slash) {
      from = start;
      slash = FindChar(page, '/', start);
    }
    tag.closing = slash < n ? static_cast<int32_t>(slash) : -1;
  }
}

template const std::vector<TagSpan>& TagScanner::Scan(TextView page);
template const std::vector<TagSpan>& TagScanner::Scan(std::string_view page);

}  // namespace kelvara
