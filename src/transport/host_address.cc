/*
 * Turns IP addresses from text or numbers into stored bytes and back into text, and compares them
 * by prefix. Parsing tries the dotted form first and IPv6's second, which hands a dotted tail to
 * the same four-number parser. Writing chooses by family, and IPv4-mapped addresses share the
 * dotted writer. An IPv4 address fills the first four bytes and leaves the other twelve zero,
 * which equality relies on, as it compares the whole array.
 */
#include "transport/host_address.h"

#include <algorithm>

#include "base/text.h"

namespace kelvara {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Four decimal numbers of at most 255 with dots between them, none with a
// leading zero, into `bytes`.
bool ParseDotted(std::string_view text, uint8_t* bytes) {
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (text.empty() || text[0] != '.') return false;
      text.remove_prefix(1);
    }
    size_t digits = 0;
    int value = 0;
    // Stopping after three digits keeps value at 999 or less. A fourth digit stays in the text and
    // then fails the test for a dot, or for the end of the text.
    while (digits < text.size() && digits < 3 && IsDigit(text[digits])) {
      value = value * 10 + (text[digits] - '0');
      ++digits;
    }
    if (digits == 0 || value > 255 || (digits > 1 && text[0] == '0')) return false;
    bytes[part] = static_cast<uint8_t>(value);
    text.remove_prefix(digits);
  }
  return text.empty();
}

// IPv6's text form: up to eight groups of 1 to 4 hexadecimal digits, at
// most one "::" standing for one or more zero groups, and an optional
// dotted IPv4 address as the last two groups.
bool ParseIPv6Text(std::string_view text, std::array<uint8_t, 16>* bytes) {
  std::array<uint8_t, 16> groups{};  // the bytes written so far
  size_t count = 0;                  // bytes written
  // One more than the largest byte count, 16, so it can't be taken for a real position of the gap.
  constexpr size_t kNoGap = 17;
  size_t gap = kNoGap;  // the byte where "::" stands
  size_t at = 0;
  if (text.substr(0, 2) == "::") {
    gap = 0;
    at = 2;
  }
  while (at < text.size()) {
    const std::string_view rest = text.substr(at);
    // A dot with no colon left means the rest has to be the dotted tail. Its four bytes must fit,
    // so at most 12 may come before it; the test runs first to keep ParseDotted inside the array.
    if (rest.find('.') != std::string_view::npos && rest.find(':') == std::string_view::npos) {
      if (count > 12 || !ParseDotted(rest, &groups[count])) return false;
      count += 4;
      at = text.size();
      break;
    }
    int value = 0;
    size_t digits = 0;
    while (digits < rest.size() && digits < 4 && HexDigitValue(rest[digits]) >= 0) {
      value = value * 16 + HexDigitValue(rest[digits]);
      ++digits;
    }
    // No digits here also catches a third colon, as in "1:::2". The count test stops a ninth group
    // before it is written past the array.
    if (digits == 0 || count == 16) return false;
    groups[count++] = static_cast<uint8_t>(value >> 8);
    groups[count++] = static_cast<uint8_t>(value & 0xFF);
    at += digits;
    if (at == text.size()) break;
    if (text[at] != ':') return false;
    ++at;
    if (at < text.size() && text[at] == ':') {
      if (gap != kNoGap) return false;
      gap = count;
      ++at;
    } else if (at == text.size()) {
      return false;  // a single ":" at the end
    }
  }
  // Without a gap all 16 bytes must be given. With one, at most 14 may be, so that "::" stands for
  // at least one group.
  if (gap == kNoGap ? count != 16 : count > 14) return false;
  // The groups after "::" move to the end; the zeros stay between.
  const size_t after = count - std::min(gap, count);
  // For "2001:db8::1" count is 6 and gap is 4, so after is 2: four bytes go to the front, two to
  // the end, and ten zeros lie between. Without a gap, after is 0 and all 16 bytes are copied to
  // the front.
  bytes->fill(0);
  std::copy_n(groups.begin(), count - after, bytes->begin());
  std::copy_n(groups.begin() + static_cast<ptrdiff_t>(count - after), after,
              bytes->end() - static_cast<ptrdiff_t>(after));
  return true;
}

std::string DottedText(const uint8_t* bytes) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += '.';
    text += std::to_string(bytes[i]);
  }
  return text;
}

std::string IPv6Text(const std::array<uint8_t, 16>& bytes) {
  static constexpr std::array<uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0,    0,
                                                            0, 0, 0, 0, 0xFF, 0xFF};
  if (std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), bytes.begin())) {
    return "::ffff:" + DottedText(&bytes[12]);
  }
  uint16_t groups[8];
  for (int i = 0; i < 8; ++i)
    groups[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  // The longest run of two or more zero groups (the first of equal ones)
  // becomes "::".
  int best_start = -1;
  int best_length = 1;
  for (int i = 0; i < 8;) {
    int length = 0;
    while (i + length < 8 && groups[i + length] == 0) ++length;
    // As best_length begins at 1, a single zero group never passes, and the strict comparison
    // keeps the earlier of two equal runs.
    if (length > best_length) {
      best_start = i;
      best_length = length;
    }
    // A non-zero group gives length 0, so the step must be at least 1 for the loop to end.
    i += std::max(length, 1);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      text += "::";
      // The loop's own increment steps over the last group of the run.
      i += best_length - 1;
      continue;
    }
    // After "::" the text already ends in a colon, so none is added.
    if (!text.empty() && text.back() != ':') text += ':';
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = groups[i] >> shift & 0xF;
      // Leading zeros are dropped, but the last digit is written even when it is zero: 0x0db8
      // gives "db8" and 0 gives "0".
      if (digit != 0 || started || shift == 0) {
        text += kHex[digit];
        started = true;
      }
    }
  }
  return text;
}

}  // namespace

HostAddress HostAddress::IPv4(uint32_t address) {
  HostAddress result;
  result.family_ = AddressFamily::kIPv4;
  for (int i = 0; i < 4; ++i) result.bytes_[i] = static_cast<uint8_t>(address >> (24 - 8 * i));
  return result;
}

HostAddress HostAddress::IPv6(const std::array<uint8_t, 16>& bytes, uint32_t scope_id) {
  HostAddress result;
  result.family_ = AddressFamily::kIPv6;
  result.bytes_ = bytes;
  result.scope_id_ = scope_id;
  return result;
}

std::optional<HostAddress> HostAddress::Parse(std::string_view text) {
  HostAddress result;
  if (ParseDotted(text, result.bytes_.data())) {
    result.family_ = AddressFamily::kIPv4;
    return result;
  }
  std::array<uint8_t, 16> bytes;
  // A failed ParseDotted may have left some bytes in result, so the IPv6 address is built afresh,
  // with scope 0.
  if (ParseIPv6Text(text, &bytes)) return IPv6(bytes);
  return std::nullopt;
}

std::span<const uint8_t> HostAddress::bytes() const {
  switch (family_) {
    case AddressFamily::kIPv4: return {bytes_.data(), 4};
    case AddressFamily::kIPv6: return {bytes_.data(), 16};
    case AddressFamily::kNone: break;
  }
  return {};
}

std::string HostAddress::ToString() const {
  switch (family_) {
    case AddressFamily::kIPv4: return DottedText(bytes_.data());
    case AddressFamily::kIPv6: return IPv6Text(bytes_);
    case AddressFamily::kNone: break;
  }
  return std::string();
}

bool HostAddress::InNetwork(const HostAddress& network, int prefix_bits) const {
  const std::span<const uint8_t> mine = bytes();
  const std::span<const uint8_t> theirs = network.bytes();
  // These tests come before any byte is compared, because the spans must be equally long and the
  // prefix must fit in them. empty() matters for two addresses of no family, which would otherwise
  // match at 0 bits. The scope is not compared.
  if (family_ != network.family_ || empty() || prefix_bits < 0 ||
      prefix_bits > static_cast<int>(mine.size() * 8)) {
    return false;
  }
  const size_t whole = static_cast<size_t>(prefix_bits / 8);
  if (!std::equal(mine.begin(), mine.begin() + static_cast<ptrdiff_t>(whole), theirs.begin())) {
    return false;
  }
  const int rest = prefix_bits % 8;
  // A prefix of the full length ends here, where whole is the size of the span and mine[whole]
  // would lie past its end.
  if (rest == 0) return true;
  // For 25 bits, whole is 3 and rest is 1, so the mask is 0x80 and just the top bit of the fourth
  // byte counts.
  const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
  return (mine[whole] & mask) == (theirs[whole] & mask);
}

}  // namespace kelvara
