#include "proxy/proxy_server.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>

#include "base/text.h"
#include "transport/host_address.h"

namespace kelvara {
namespace {

// `text` with each "%" and two hex digits as the byte they name; false for
// a "%" without them.
bool PercentDecode(std::string_view text, std::string* decoded) {
  // The result is built by appending, so old content has to go first. After a false return it
  // holds the part decoded so far.
  decoded->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *decoded += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" at the end is refused here, before the reads
    // below could run past it.
    if (i + 2 >= text.size()) return false;
    const int high = HexDigitValue(text[i + 1]);
    const int low = HexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    *decoded += static_cast<char>(high * 16 + low);
    // Steps over the two digits, so decoded text is not decoded again: "%2541" gives "%41".
    i += 2;
  }
  return true;
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// "host" or "[IPv6]" into the host without brackets; false for anything
// else.
bool ParseHost(std::string_view text, std::string* host) {
  if (!text.empty() && text.front() == '[') {
    if (text.size() < 2 || text.back() != ']') return false;
    const std::string_view inside = text.substr(1, text.size() - 2);
    const std::optional<HostAddress> address = HostAddress::Parse(inside);
    if (!address || address->family() != AddressFamily::kIPv6) return false;
    *host = std::string(inside);
    return true;
  }
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsNameCharacter(c)) return false;
  }
  *host = std::string(text);
  return true;
}

// Digits for 1 to 65535; empty text is the default port.
bool ParsePort(std::string_view text, int* port) {
  // Leaves *port as the caller set it, so "host:" means the same as "host".
  if (text.empty()) return true;
  const std::optional<uint64_t> value = DecimalValue(text, 5);
  if (!value || *value < 1 || *value > 65535) return false;
  *port = static_cast<int>(*value);
  return true;
}

}  // namespace

Status ProxyServer::Parse(std::string_view setting, ProxyServer* proxy) {
  std::string_view rest = setting;
  const size_t scheme_end = rest.find("://");
  if (scheme_end != std::string_view::npos) {
    if (!EqualIgnoringCase(rest.substr(0, scheme_end), "http")) {
      return Status::Proxy(ProxyFailure::kScheme);
    }
    rest.remove_prefix(scheme_end + 3);
  }
  // Cut before the "@" is looked for, so that one in a path is not taken for the end of user
  // information. A "/", "?" or "#" in a password therefore has to be percent-encoded.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // Filled step by step and moved out only at the end, so *proxy is unchanged when parsing fails.
  ProxyServer parsed;
  // The last "@" ends the user information, so "u:p@ss@host" has the password "p@ss".
  const size_t at = rest.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userinfo = rest.substr(0, at);
    // The first colon separates the user, so a password may contain further ones. The split comes
    // before decoding, which keeps an encoded "%3A" from acting as the separator.
    const size_t colon = userinfo.find(':');
    std::string user;
    std::string password;
    if (!PercentDecode(userinfo.substr(0, colon), &user) ||
        (colon != std::string_view::npos &&
         !PercentDecode(userinfo.substr(colon + 1), &password))) {
      return Status::Proxy(ProxyFailure::kEncoding);
    }
    // A user without a password is encoded as "user:"; a bare "@host" sets no authorization.
    if (!userinfo.empty()) parsed.authorization_ = "Basic " + Base64(user + ":" + password);
    rest.remove_prefix(at + 1);
  }
  // The port follows the last ":" after the host (an IPv6 host's colons
  // are inside its brackets).
  const size_t bracket = rest.rfind(']');
  // Without brackets the search starts at the front, so an unbracketed "::1" leaves an empty host
  // and fails with kHost.
  const size_t colon = rest.find(':', bracket == std::string_view::npos ? 0 : bracket);
  const std::string_view host = rest.substr(0, colon);
  if (!ParseHost(host, &parsed.host_)) return Status::Proxy(ProxyFailure::kHost);
  if (colon != std::string_view::npos && !ParsePort(rest.substr(colon + 1), &parsed.port_)) {
    return Status::Proxy(ProxyFailure::kPort);
  }
  *proxy = std::move(parsed);
  return Status();
}

std::string ProxyServer::Authority() const {
  // ParseHost accepts a colon only inside brackets, so a colon here means an IPv6 address, whose
  // brackets have to be put back to set off the port.
  const bool bracketed = host_.find(':') != std::string::npos;
  return (bracketed ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

// Leaves the authorization out, so that streaming a proxy into a message doesn't show its
// password.
std::string ProxyServer::Printable() const { return "http://" + Authority(); }

std::ostream& operator<<(std::ostream& out, const ProxyServer& proxy) {
  return out << proxy.Printable();
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  // Three bytes make four digits of six bits. A short last group is filled with zero bits and
  // padded: "Hi" is 0x48 0x69, the group 0x486900, and the digits 18, 6 and 36, giving "SGk=".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j) {
      // Without the cast to unsigned char, a byte above 0x7F could be negative and overwrite the
      // bits of the bytes before it.
      group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    for (size_t j = 0; j < 4; ++j) {
      // n bytes fill n + 1 digits; the remaining places get "=".
      encoded += j <= n ? kDigits[group >> (18 - 6 * j) & 0x3F] : '=';
    }
  }
  return encoded;
}

}  // namespace kelvara
