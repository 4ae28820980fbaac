#include "base/text.h"

#include <algorithm>

#include "base/lower_table.h"

namespace kelvara {

int32_t CompareText(TextView a, TextView b) {
  const size_t m = std::min(a.size(), b.size());
  for (size_t i = 0; i < m; ++i) {
    if (a[i] != b[i]) return int32_t{a[i]} - int32_t{b[i]};
  }
  return static_cast<int32_t>(a.size()) - static_cast<int32_t>(b.size());
}

int32_t FindText(TextView text, TextView pattern, int32_t start) {
  const int64_t s = std::max<int64_t>(int64_t{start} - 1, 0);
  if (s + static_cast<int64_t>(pattern.size()) >
      static_cast<int64_t>(text.size())) {
    return 0;
  }
  if (pattern.empty()) return static_cast<int32_t>(s + 1);
  const size_t at = text.find(pattern, static_cast<size_t>(s));
  return at == TextView::npos ? 0 : static_cast<int32_t>(at + 1);
}

Text SubText(TextView text, int32_t pos, int32_t count) {
  const int64_t length = static_cast<int64_t>(text.size());
  if (pos > length) return Text();
  int64_t s = int64_t{pos} - 1;
  if (count < 0) {
    if (s >= 0) return Text(text.substr(static_cast<size_t>(s)));
    Text padded(static_cast<size_t>(-s), u' ');
    padded.append(text);
    return padded;
  }
  int64_t n = count;
  if (s < 0) {
    n += s;
    s = 0;
  }
  const int64_t end = std::min(s + n, length);
  if (end <= s) return Text();
  return Text(text.substr(static_cast<size_t>(s), static_cast<size_t>(end - s)));
}

Text LeftText(TextView text, int32_t n) {
  if (n <= 0) return Text();
  return Text(text.substr(0, static_cast<size_t>(n)));
}

Text RightText(TextView text, int32_t n) {
  if (n <= 0) return Text();
  const size_t k = std::min(text.size(), static_cast<size_t>(n));
  return Text(text.substr(text.size() - k));
}

Text ReplaceAll(TextView text, TextView pattern, TextView with) {
  if (pattern.empty()) return Text(text);
  Text result;
  size_t from = 0;
  for (size_t at = text.find(pattern); at != TextView::npos;
       at = text.find(pattern, from)) {
    result.append(text.substr(from, at - from));
    result.append(with);
    from = at + pattern.size();
  }
  result.append(text.substr(from));
  return result;
}

char16_t LowerChar(char16_t c) {
  if (c < 0xC0) return (c >= u'A' && c <= u'Z') ? c + 32 : c;
  const LowerPair* end = kLowerTable + kLowerTableSize;
  const LowerPair* it = std::lower_bound(
      kLowerTable, end, c,
      [](const LowerPair& pair, char16_t key) { return pair.upper < key; });
  return (it != end && it->upper == c) ? it->lower : c;
}

Text LowerText(TextView text) {
  Text lower(text);
  for (char16_t& c : lower) c = LowerChar(c);
  return lower;
}

bool EqualIgnoringCase(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && LowerChar(a[i]) != LowerChar(b[i])) return false;
  }
  return true;
}

Text CharText(int32_t code) {
  return Text(1, static_cast<char16_t>(code & 0xFFFF));
}

Text TextFromBytes(std::string_view bytes) {
  Text text(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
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

}  // namespace kelvara
