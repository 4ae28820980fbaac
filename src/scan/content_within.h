#ifndef KELVARA_SCAN_CONTENT_WITHIN_H_
#define KELVARA_SCAN_CONTENT_WITHIN_H_

#include "scan/web_parser.h"

namespace kelvara {

// The content of the first element named `name` (in any case, with any
// attributes) that a parser loaded with `outer`'s content alone would list,
// read from the page's one scan instead of a scan of that content: the
// elements inside `outer` whose ">" and closing text both lie inside its
// content are the ones that scan finds, with the same content. The tags
// after the content's last ">" search for their closing text from the
// content's start in such a scan; they are read here the same way, each
// different name once, so the cost stays linear in the content's length.
//
// `outer` is one of `page`'s elements. An element of a page that a later
// load of `page` replaced has no scan of its content at hand: that content
// is scanned on its own. Reads `page` only; any thread that may read it.
template <class Char>
std::basic_string<Char> ContentWithin(const BasicWebParser<Char>& page,
                                      const BasicElement<Char>& outer,
                                      std::basic_string_view<Char> name);

}  // namespace kelvara

#endif  // KELVARA_SCAN_CONTENT_WITHIN_H_
