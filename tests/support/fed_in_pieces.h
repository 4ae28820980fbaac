#ifndef KELVARA_TESTS_SUPPORT_FED_IN_PIECES_H_
#define KELVARA_TESTS_SUPPORT_FED_IN_PIECES_H_

// A response fed to a page reader in pieces of given sizes, as receives
// would bring it.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_page_reader.h"

namespace kelvara::testing {

// Feeds `response` to `reader` in pieces of the sizes given, then the rest;
// gives the body bytes it handed on piece by piece (kLines).
inline std::string FeedInPieces(HttpPageReader& reader, std::string_view response,
                                const std::vector<size_t>& pieces) {
  std::string handed_on;
  size_t at = 0;
  for (const size_t piece : pieces) {
    const size_t n = std::min(piece, response.size() - at);
    reader.Take(response.substr(at, n));
    handed_on += reader.FreshBody();
    at += n;
  }
  reader.Take(response.substr(at));
  return handed_on.append(reader.FreshBody());
}

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_FED_IN_PIECES_H_
