// Linked into the Windows test programs: files open in binary mode unless
// told otherwise, as the program always asks. GoogleTest reads captured
// output back in the default mode, whose text form turns CR LF into LF.

#include <fcntl.h>

#include <cstdlib>

namespace {

const bool binary_mode = [] {
  _fmode = _O_BINARY;
  return true;
}();

}  // namespace
