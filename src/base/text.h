#ifndef KELVARA_BASE_TEXT_H_
#define KELVARA_BASE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// A text is a sequence of 16-bit characters. Positions handed to and
// returned by the operations below count from 1; 0 means "not found".
using Text = std::u16string;
using TextView = std::u16string_view;

// Ordinal comparison: the first differing code unit decides, then the length.
int32_t CompareText(TextView a, TextView b);

// The 1-based position of the first `pattern` at or after `start`, or 0.
int32_t FindText(TextView text, TextView pattern, int32_t start = 1);

// `count` characters from `pos`; a negative count runs to the end. A `pos`
// below 1 with a negative count pads the front with 1 - pos spaces.
Text SubText(TextView text, int32_t pos, int32_t count = -1);

Text LeftText(TextView text, int32_t n);
Text RightText(TextView text, int32_t n);

// Every non-overlapping `pattern`, left to right, becomes `with`.
Text ReplaceAll(TextView text, TextView pattern, TextView with);

// A to Z, and the Unicode 5.1 simple lower-case pairs from U+00C0 upward.
char16_t LowerChar(char16_t c);
Text LowerText(TextView text);

// True when LowerText(a) and LowerText(b) are the same text.
bool EqualIgnoringCase(TextView a, TextView b);

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other
// character.
int HexDigitValue(char c);

// The pieces of `list` between any of the characters of `separators`, in
// order, none empty: views into `list`.
std::vector<std::string_view> SplitOn(std::string_view list, std::string_view separators);

// The number that `digits` writes in decimal: 1 to `most_digits` digits
// (at most 18), nothing else; none for any other text.
std::optional<uint64_t> DecimalValue(std::string_view digits, size_t most_digits);

// Text that a server sent (a coding it named, the address of a page it
// linked to), made fit for a problem line: its first kMostShownBytes bytes
// and "..." when there were more, each byte that is not printable ASCII (a
// control character, DEL, a byte of 128 or more) written as "\xNN" and "\"
// as "\\". No byte of it can then move the cursor, colour the terminal or
// pass for a line of its own, and no line grows long with it.
inline constexpr size_t kMostShownBytes = 80;
std::string ShownText(std::string_view bytes);

// One character whose code is the low 16 bits of `code`.
Text CharText(int32_t code);

// Bytes become characters one for one, and characters become bytes by their
// low 8 bits: the bytes of a page pass through the tool unchanged.
Text TextFromBytes(std::string_view bytes);
std::string BytesFromText(TextView text);

// A page's text held as its bytes, one byte per character: its characters
// are U+0000 to U+00FF. The operations below give on such a text what the
// ones above give on the same text widened to 16 bits (a lower-cased byte
// is a byte again).
inline char16_t CharOf(char byte) { return static_cast<unsigned char>(byte); }
inline char16_t CharOf(char16_t c) { return c; }

int32_t CompareText(std::string_view a, std::string_view b);
int32_t FindText(std::string_view text, std::string_view pattern, int32_t start = 1);
std::string SubText(std::string_view text, int32_t pos, int32_t count = -1);
std::string LeftText(std::string_view text, int32_t n);
std::string RightText(std::string_view text, int32_t n);
std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view with);
std::string LowerText(std::string_view text);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kelvara

#endif  // KELVARA_BASE_TEXT_H_
