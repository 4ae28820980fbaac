#include "scan/backward_matcher.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "scan/char_search.h"

namespace kelvara {
namespace {

constexpr int32_t kNoStamp = std::numeric_limits<int32_t>::max();

}  // namespace

BackwardMatcher::BackwardMatcher() { Clear(); }

void BackwardMatcher::Clear() {
  depth_.assign(1, 0);
  parent_.assign(1, 0);
  fail_.assign(1, 0);
  source_.assign(1, 0);
  chain_end_.assign(1, 0);
  children_.Clear();
  max_depth_ = 0;
  names_.clear();
  path_.assign(1, 0);
  path_end_ = 0;
  slash_pairs_.Clear();
  name_pairs_.Clear();
}

template <class View>
void BackwardMatcher::AddNames(View page) {
  for (Name& name : names_) {
    const auto begin = static_cast<size_t>(name.begin);
    const auto end = static_cast<size_t>(name.end);
    const size_t pair = PairBit(CharOf(page[begin]), CharOf(page[begin + 1]));
    if (sift_names_ && !slash_pairs_.Has(pair)) continue;
    name_pairs_.Add(pair);
    // The first (longest) name of a group lays the path; the later ones
    // of the group are nodes on it.
    const size_t length = end - begin;
    if (end != path_end_ || length >= path_.size()) LayPath(page, begin, end);
    name.node = path_[length];
  }
}

template <class View>
void BackwardMatcher::LayPath(View page, size_t begin, size_t end) {
  path_.resize(end - begin + 1);
  path_end_ = end;
  const auto first_new = static_cast<int32_t>(depth_.size());
  int32_t node = 0;
  size_t depth = 0;
  size_t pos = end;
  while (pos > begin) {
    const int32_t chain = node;
    const size_t from = pos;
    node = Follow(page, node, pos, begin);
    for (size_t k = 1; k <= from - pos; ++k) path_[depth + k] = chain + static_cast<int32_t>(k);
    depth += from - pos;
    if (pos == begin) break;
    const int32_t child = children_.Find(node, CharOf(page[--pos]));
    node = child >= 0 ? child : AddChild(node, page, pos);
    path_[++depth] = node;
  }
  const auto last = static_cast<int32_t>(depth_.size()) - 1;
  for (int32_t n = first_new; n <= last; ++n) chain_end_[static_cast<size_t>(n)] = last;
}

template <class View>
int32_t BackwardMatcher::AddChild(int32_t parent, View page, size_t source) {
  const auto node = static_cast<int32_t>(depth_.size());
  const int32_t depth = depth_[static_cast<size_t>(parent)] + 1;
  depth_.push_back(depth);
  parent_.push_back(parent);
  fail_.push_back(0);
  source_.push_back(static_cast<int32_t>(source));
  chain_end_.push_back(node);
  children_.AddNode();
  children_.Add(parent, CharOf(page[source]), node);
  max_depth_ = std::max(max_depth_, depth);
  return node;
}

template <class View>
int32_t BackwardMatcher::Follow(View page, int32_t node, size_t& pos, size_t stop) const {
  const auto n = static_cast<size_t>(node);
  if (node == 0 || chain_end_[n] == node) return node;
  const size_t most = std::min(static_cast<size_t>(chain_end_[n] - node), pos - stop);
  const size_t k = CommonBefore(page, pos, static_cast<size_t>(source_[n]), most);
  pos -= k;
  return node + static_cast<int32_t>(k);
}

template <class View>
void BackwardMatcher::Prepare(View page, const std::vector<int32_t>& slashes) {
  // Few names are taken as they are; many are first sifted by the pairs
  // that follow the slashes.
  sift_names_ = names_.size() * kSlashesPerSiftedName >= slashes.size();
  if (sift_names_) {
    for (const int32_t slash : slashes) AddSlash(page, static_cast<size_t>(slash));
  }
  AddNames(page);
  if (depth_.size() == 1) return;  // no name follows a slash
  // The nodes in order of depth, by counting.
  counts_.assign(static_cast<size_t>(max_depth_) + 2, 0);
  for (const int32_t depth : depth_) ++counts_[static_cast<size_t>(depth) + 1];
  for (size_t d = 1; d < counts_.size(); ++d) counts_[d] += counts_[d - 1];
  by_depth_.resize(depth_.size());
  for (size_t node = 0; node < depth_.size(); ++node) {
    by_depth_[static_cast<size_t>(counts_[static_cast<size_t>(depth_[node])]++)] =
        static_cast<int32_t>(node);
  }
  LinkFailures(page);
  NumberFailureTree();
  FindHits(page, slashes);
  RankHitPlaces();
}

template <class View>
void BackwardMatcher::LinkFailures(View page) {
  for (const int32_t node : by_depth_) {
    const int32_t parent = parent_[static_cast<size_t>(node)];
    if (node == 0 || parent == 0) continue;  // failure link: the root
    const char16_t c = CharOf(page[static_cast<size_t>(source_[static_cast<size_t>(node)])]);
    int32_t link = fail_[static_cast<size_t>(parent)];
    int32_t child;
    while ((child = children_.Find(link, c)) < 0 && link != 0)
      link = fail_[static_cast<size_t>(link)];
    fail_[static_cast<size_t>(node)] = std::max(child, 0);
  }
}

void BackwardMatcher::NumberFailureTree() {
  // Subtree sizes from the deepest nodes up, then each subtree a range of
  // places, handed out from the root down.
  std::vector<int32_t>& size = leave_;
  size.assign(depth_.size(), 1);
  for (auto it = by_depth_.rbegin(); it != by_depth_.rend() && *it != 0; ++it) {
    size[static_cast<size_t>(fail_[static_cast<size_t>(*it)])] += size[static_cast<size_t>(*it)];
  }
  enter_.assign(depth_.size(), 0);
  std::vector<int32_t>& next_free = counts_;
  next_free.assign(depth_.size(), 0);
  next_free[0] = 1;
  for (const int32_t node : by_depth_) {
    if (node == 0) continue;
    const auto n = static_cast<size_t>(node);
    const auto link = static_cast<size_t>(fail_[n]);
    enter_[n] = next_free[link];
    next_free[link] += size[n];
    next_free[n] = enter_[n] + 1;
  }
  for (size_t n = 0; n < depth_.size(); ++n) leave_[n] = enter_[n] + size[n] - 1;
}

int32_t BackwardMatcher::Step(int32_t state, char16_t c) const {
  for (;;) {
    const int32_t child = children_.Find(state, c);
    if (child >= 0) return child;
    if (state == 0) return 0;
    state = fail_[static_cast<size_t>(state)];
  }
}

template <class View>
void BackwardMatcher::FindHits(View page, const std::vector<int32_t>& slashes) {
  hits_.clear();
  next_hit_ = 0;
  // The state at a slash depends only on the characters up to the next
  // space or ">" (no name holds one), and no further than the deepest name
  // reaches. A run of the automaton goes on from where it stopped at the
  // previous slash if that is inside the word, and starts afresh at the
  // word's end otherwise; the search for that end stops at the previous
  // slash too. So no character is read twice.
  int32_t state = 0;
  size_t read_from = page.size() + 1;  // nothing read yet
  size_t word_end = 0;
  for (auto slash = slashes.rbegin(); slash != slashes.rend(); ++slash) {
    const size_t at = static_cast<size_t>(*slash) + 1;
    if (at + 2 > page.size() || !name_pairs_.Has(PairBit(CharOf(page[at]), CharOf(page[at + 1])))) {
      continue;
    }
    const size_t limit = std::min(page.size(), at + static_cast<size_t>(max_depth_));
    const size_t searched = std::min(limit, read_from);
    size_t end = FindEither(page.substr(0, searched), ' ', '>', at);
    if (end == searched && searched < limit) end = std::min(word_end, limit);
    size_t pos = read_from;
    if (read_from > end) {
      state = 0;
      pos = end;
    }
    while (pos > at) {
      state = Follow(page, state, pos, at);
      if (pos > at) state = Step(state, CharOf(page[--pos]));
    }
    read_from = at;
    word_end = end;
    hits_.push_back(Hit{*slash, enter_[static_cast<size_t>(state)]});
  }
}

void BackwardMatcher::RankHitPlaces() {
  rank_.assign(depth_.size() + 1, 0);
  for (const Hit& hit : hits_) rank_[static_cast<size_t>(hit.place) + 1] = 1;
  for (size_t place = 1; place < rank_.size(); ++place) rank_[place] += rank_[place - 1];
  leaves_ = std::bit_ceil(static_cast<size_t>(std::max(rank_.back(), 1)));
  stamps_.assign(2 * leaves_, kNoStamp);
}

void BackwardMatcher::StampFrom(int32_t start) {
  // Hits come from the last slash back, so each stamp is the smallest yet:
  // it goes up the min-tree until it meets a smaller one.
  for (; next_hit_ < hits_.size() && hits_[next_hit_].slash >= start; ++next_hit_) {
    const Hit& hit = hits_[next_hit_];
    for (size_t i = leaves_ + static_cast<size_t>(rank_[static_cast<size_t>(hit.place)]);
         i > 0 && stamps_[i] > hit.slash; i /= 2) {
      stamps_[i] = hit.slash;
    }
  }
}

int32_t BackwardMatcher::Smallest(size_t lo, size_t hi) const {
  int32_t smallest = kNoStamp;
  for (lo += leaves_, hi += leaves_; lo < hi; lo /= 2, hi /= 2) {
    if (lo & 1) smallest = std::min(smallest, stamps_[lo++]);
    if (hi & 1) smallest = std::min(smallest, stamps_[--hi]);
  }
  return smallest == kNoStamp ? -1 : smallest;
}

template void BackwardMatcher::Prepare(TextView page, const std::vector<int32_t>& slashes);
template void BackwardMatcher::Prepare(std::string_view page, const std::vector<int32_t>& slashes);

}  // namespace kelvara
