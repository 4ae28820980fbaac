#ifndef KELVARA_BASE_NATIVE_TEXT_H_
#define KELVARA_BASE_NATIVE_TEXT_H_

#include <string>
#include <string_view>

#include "base/text.h"

namespace kelvara {

// The host's own strings (paths, typed answers) are UTF-8. A byte that is not
// part of valid UTF-8 becomes U+DC80 + its low 7 bits, and goes back to the
// same byte, so every native string survives the round trip unchanged.
Text TextFromUtf8(std::string_view utf8);
std::string Utf8FromText(TextView text);

}  // namespace kelvara

#endif  // KELVARA_BASE_NATIVE_TEXT_H_
