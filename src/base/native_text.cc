/*
 * Converts between native byte strings and UTF-16 text without losing a byte. Decoding asks
 * SequenceLength for one character at each offset and escapes a byte it refuses; encoding tests
 * for the escape range first and turns such a unit back into its byte. Decoding never yields a
 * surrogate as a character, so those in its result are escapes.
 */
#include "base/native_text.h"

namespace kelvara {
namespace {

// Length of the valid UTF-8 sequence at `s[i]` that encodes a BMP character
// (1 to 3 bytes), or 0 when the bytes there are not one.
size_t SequenceLength(std::string_view s, size_t i, char16_t* out) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned b0 = byte(i);
  if (b0 < 0x80) {
    *out = static_cast<char16_t>(b0);
    return 1;
  }
  const auto cont = [&](size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
  // C0 and C1 could only spell ASCII in two bytes, so leads start at C2: C3 A9 gives (3 << 6) |
  // 0x29 = 0xE9.
  if (b0 >= 0xC2 && b0 < 0xE0 && cont(i + 1)) {
    *out = static_cast<char16_t>(((b0 & 0x1F) << 6) | (byte(i + 1) & 0x3F));
    return 2;
  }
  if (b0 >= 0xE0 && b0 < 0xF0 && cont(i + 1) && cont(i + 2)) {
    const unsigned c = ((b0 & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
    const bool surrogate = c >= 0xD800 && c < 0xE000;
    // Accepting an overlong form would change the bytes on the way back: E0 80 AF would return as
    // 2F. A surrogate such as ED B2 80 would be taken for the escaped byte 80.
    if (c >= 0x800 && !surrogate) {
      *out = static_cast<char16_t>(c);
      return 3;
    }
  }
  return 0;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

Text TextFromUtf8(std::string_view utf8) {
  Text text;
  for (size_t i = 0; i < utf8.size();) {
    char16_t c;
    const size_t n = SequenceLength(utf8, i, &c);
    if (n == 0) {
      // Four-byte sequences and stray bytes are kept byte by byte.
      text += static_cast<char16_t>(0xDC80 + (utf8[i] & 0x7F));
      i += 1;
    } else {
      text += c;
      i += n;
    }
  }
  return text;
}

std::string Utf8FromText(TextView text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xDC80 && c <= 0xDCFF) {
      out += static_cast<char>(0x80 | (c & 0x7F));
    } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] < 0xE000) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes.
      AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

}  // namespace kelvara
