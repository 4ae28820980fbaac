/*
 * Each text operation is written once as a template and offered through two thin overloads, one
 * for 16-bit text and one for bytes. Units pass through CharOf before their values are compared or
 * lowered, so a byte of 128 or more never counts as negative. Find and Sub take 1-based positions
 * and work with 0-based offsets inside. Case folding goes through LowerChar, one unit at a time.
 * Nothing here keeps state between calls; SplitOn returns views into its argument, so that text
 * must outlive the pieces.
 */
#include "base/text.h"

#include <algorithm>

#include "base/lower_table.h"

namespace kelvara {
namespace {

// The operations written once for 16-bit text and for bytes.
template <class Char>
int32_t Compare(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  const size_t m = std::min(a.size(), b.size());
  for (size_t i = 0; i < m; ++i) {
    // The result is the distance between the units, not just a sign: "a" against "A" gives 97 - 65
    // = 32.
    if (a[i] != b[i]) return int32_t{CharOf(a[i])} - int32_t{CharOf(b[i])};
  }
  return static_cast<int32_t>(a.size()) - static_cast<int32_t>(b.size());
}

template <class Char>
int32_t Find(std::basic_string_view<Char> text, std::basic_string_view<Char> pattern,
             int32_t start) {
  // Starts of 0 and below search from the front; 64 bits keep start - 1 from overflowing at the
  // lowest int32_t.
  const int64_t s = std::max<int64_t>(int64_t{start} - 1, 0);
  // An empty pattern is still found just past the end: in "abc", start 4 gives s = 3 and passes,
  // start 5 gives s = 4 and returns 0.
  if (s + static_cast<int64_t>(pattern.size()) > static_cast<int64_t>(text.size())) return 0;
  if (pattern.empty()) return static_cast<int32_t>(s + 1);
  const size_t at = text.find(pattern, static_cast<size_t>(s));
  return at == std::basic_string_view<Char>::npos ? 0 : static_cast<int32_t>(at + 1);
}

template <class Char>
std::basic_string<Char> Sub(std::basic_string_view<Char> text, int32_t pos, int32_t count) {
  using String = std::basic_string<Char>;
  const int64_t length = static_cast<int64_t>(text.size());
  if (pos > length) return String();
  int64_t s = int64_t{pos} - 1;
  if (count < 0) {
    if (s >= 0) return String(text.substr(static_cast<size_t>(s)));
    // For pos -1, s is -2, so two spaces go in front.
    String padded(static_cast<size_t>(-s), Char(' '));
    padded.append(text);
    return padded;
  }
  int64_t n = count;
  if (s < 0) {
    // Positions before the first character use up part of the count: pos -1 with count 3 has s =
    // -2, which leaves n = 1. When n drops to 0 or below, end <= s gives an empty text.
    n += s;
    s = 0;
  }
  const int64_t end = std::min(s + n, length);
  if (end <= s) return String();
  return String(text.substr(static_cast<size_t>(s), static_cast<size_t>(end - s)));
}

template <class Char>
std::basic_string<Char> Left(std::basic_string_view<Char> text, int32_t n) {
  if (n <= 0) return {};
  return std::basic_string<Char>(text.substr(0, static_cast<size_t>(n)));
}

template <class Char>
std::basic_string<Char> Right(std::basic_string_view<Char> text, int32_t n) {
  if (n <= 0) return {};
  // Without the limit, size() - k would wrap around for an n above the length.
  const size_t k = std::min(text.size(), static_cast<size_t>(n));
  return std::basic_string<Char>(text.substr(text.size() - k));
}

template <class Char>
bool EqualLowered(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  // Lowering maps one unit to one unit, so texts of different lengths can never match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && LowerChar(CharOf(a[i])) != LowerChar(CharOf(b[i]))) return false;
  }
  return true;
}

template <class Char>
std::basic_string<Char> Replaced(std::basic_string_view<Char> text,
                                 std::basic_string_view<Char> pattern,
                                 std::basic_string_view<Char> with) {
  // An empty pattern would match at `from` again and again without moving it, and the loop would
  // not end.
  if (pattern.empty()) return std::basic_string<Char>(text);
  std::basic_string<Char> result;
  size_t from = 0;
  for (size_t at = text.find(pattern); at != std::basic_string_view<Char>::npos;
       at = text.find(pattern, from)) {
    result.append(text.substr(from, at - from));
    result.append(with);
    // The search goes on in the source text after the match, so inserted text is not searched:
    // "aa" with "a" to "aa" gives "aaaa".
    from = at + pattern.size();
  }
  result.append(text.substr(from));
  return result;
}

}  // namespace

int32_t CompareText(TextView a, TextView b) { return Compare(a, b); }
int32_t CompareText(std::string_view a, std::string_view b) { return Compare(a, b); }

int32_t FindText(TextView text, TextView pattern, int32_t start) {
  return Find(text, pattern, start);
}
int32_t FindText(std::string_view text, std::string_view pattern, int32_t start) {
  return Find(text, pattern, start);
}

Text SubText(TextView text, int32_t pos, int32_t count) { return Sub(text, pos, count); }
std::string SubText(std::string_view text, int32_t pos, int32_t count) {
  return Sub(text, pos, count);
}

Text LeftText(TextView text, int32_t n) { return Left(text, n); }
std::string LeftText(std::string_view text, int32_t n) { return Left(text, n); }

Text RightText(TextView text, int32_t n) { return Right(text, n); }
std::string RightText(std::string_view text, int32_t n) { return Right(text, n); }

Text ReplaceAll(TextView text, TextView pattern, TextView with) {
  return Replaced(text, pattern, with);
}

std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view with) {
  return Replaced(text, pattern, with);
}

char16_t LowerChar(char16_t c) {
  if (c < 0xC0) return (c >= u'A' && c <= u'Z') ? c + 32 : c;
  const LowerPair* end = kLowerTable + kLowerTableSize;
  // The binary search relies on the table being sorted by `upper`. For a unit without an entry it
  // stops at the next greater one or at the end, hence both checks below.
  const LowerPair* it = std::lower_bound(
      kLowerTable, end, c, [](const LowerPair& pair, char16_t key) { return pair.upper < key; });
  return (it != end && it->upper == c) ? it->lower : c;
}

Text LowerText(TextView text) {
  Text lower(text);
  for (char16_t& c : lower) c = LowerChar(c);
  return lower;
}

std::string LowerText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(LowerChar(CharOf(c)));
  return lower;
}

bool EqualIgnoringCase(TextView a, TextView b) { return EqualLowered(a, b); }
bool EqualIgnoringCase(std::string_view a, std::string_view b) { return EqualLowered(a, b); }

Text CharText(int32_t code) { return Text(1, static_cast<char16_t>(code & 0xFFFF)); }

Text TextFromBytes(std::string_view bytes) {
  Text text(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Without the unsigned cast a signed char would be sign-extended: byte 0xE9 would become
    // U+FFE9, not U+00E9.
    text[i] = static_cast<unsigned char>(bytes[i]);
  }
  return text;
}

std::string BytesFromText(TextView text) {
  std::string bytes(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[i] = static_cast<char>(text[i] & 0xFF);
  }
  return bytes;
}

std::vector<std::string_view> SplitOn(std::string_view list, std::string_view separators) {
  std::vector<std::string_view> pieces;
  for (size_t start = 0; start < list.size();) {
    // With no separator left, npos is cut to the list's size, so the last piece is taken and start
    // = end + 1 ends the loop.
    const size_t end = std::min(list.find_first_of(separators, start), list.size());
    if (end > start) pieces.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::optional<uint64_t> DecimalValue(std::string_view digits, size_t most_digits) {
  // Eighteen digits stay below 10^18, which fits in 64 bits, so the loop needs no overflow check.
  if (digits.empty() || digits.size() > most_digits || digits.size() > 18) return std::nullopt;
  uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

std::string ShownText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The cut comes before escaping, so the result can reach 80 * 4 + 3 = 323 bytes.
  const std::string_view shown = bytes.substr(0, kMostShownBytes);
  std::string text;
  text.reserve(shown.size() + 3);
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    // Doubling the backslash keeps a sent "\x0A" of four characters apart from an escaped newline.
    if (byte == '\\') {
      text += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0x0F];
    }
  }
  if (bytes.size() > shown.size()) text += "...";
  return text;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace kelvara
