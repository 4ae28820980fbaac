#ifndef KELVARA_BASE_LINE_ENDS_H_
#define KELVARA_BASE_LINE_ENDS_H_

#include <cstddef>
#include <string_view>

namespace kelvara {

// A line of a page or a file ends at LF or NUL, and every CR is dropped
// wherever it stands; these three bytes are the line ends.
inline bool IsLineEndByte(char c) { return c == '\n' || c == '\r' || c == '\0'; }

// The offset of the first line end in `bytes`, or its size when there is
// none.
size_t FindLineEnd(std::string_view bytes);

// Copies `bytes` to `out` without their line ends; gives the number of
// bytes written. `out` has room for `bytes.size()`. It may lie in the bytes'
// own buffer at their start or anywhere before it (not after): the bytes
// are then moved down in place, each read before anything is written over
// it, in one pass.
size_t CopyWithoutLineEnds(std::string_view bytes, char* out);

}  // namespace kelvara

#endif  // KELVARA_BASE_LINE_ENDS_H_
