#ifndef KELVARA_BASE_LIST_H_
#define KELVARA_BASE_LIST_H_

#include <algorithm>
#include <memory>
#include <vector>

namespace kelvara {

// A list of shared records, kept in the order in which they were appended.
template <class T>
using TList = std::vector<std::shared_ptr<T>>;

// Stable sort by a greater-than test: `compare(a, b)` is positive when `a`
// belongs after `b` (for an ascending sort). Equal entries keep their order.
template <class T, class Compare>
void SortList(TList<T>& list, bool ascending, Compare compare) {
  const int sign = ascending ? 1 : -1;
  std::stable_sort(list.begin(), list.end(),
                   [&](const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
                     return compare(*b, *a) * sign > 0;
                   });
}

}  // namespace kelvara

#endif  // KELVARA_BASE_LIST_H_
