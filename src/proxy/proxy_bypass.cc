/*
 * Decides whether a host and port are reached without the proxy. Two factories parse a list into
 * entries, one for the no_proxy form and one for the Windows form, and keep the original text
 * beside them. Matches brings the host into the same shape as the entries (no brackets, lower
 * case, no final dot on a name) and accepts it at the first entry that fits. Parsing and matching
 * must therefore normalize alike, or equal hosts would no longer compare equal.
 */
#include "proxy/proxy_bypass.h"

#include <algorithm>
#include <optional>

#include "base/text.h"

namespace kelvara {
namespace {

// ":digits" at the end of `*text` (after a name, an IPv4 address or a
// closing bracket) is taken off into `*port`.
void TakePort(std::string_view* text, int* port) {
  const size_t colon = text->rfind(':');
  if (colon == std::string_view::npos || colon + 1 == text->size()) return;
  const std::string_view before = text->substr(0, colon);
  // "[::1]:443" gives port 443, while the bare "::1" stays whole because its last group is no
  // port.
  if (before.find(':') != std::string_view::npos && before.back() != ']') return;  // IPv6
  const std::optional<uint64_t> value = DecimalValue(text->substr(colon + 1), 18);
  // A number out of range leaves both the text and the port untouched.
  if (!value || *value > 65535) return;
  *port = static_cast<int>(*value);
  *text = before;
}

// Whether `text` matches `pattern`, whose "*" stands for any run of
// characters; both in lower case.
bool GlobMatches(std::string_view pattern, std::string_view text) {
  size_t p = 0;
  size_t t = 0;
  size_t star = std::string_view::npos;  // the last "*" seen, and where its run would end
  size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last "*" takes one character more and matching restarts behind it. With
      // "*.com" and "a.com.com", the first ".com" leaves text over, so the run grows until the
      // second one fits. Earlier stars need no retry.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

ProxyBypass ProxyBypass::FromNoProxy(std::string_view list) {
  ProxyBypass bypass;
  bypass.text_ = std::string(list);
  const std::vector<std::string_view> tokens = SplitOn(list, ", \t");
  // Only a lone "*" means every host; among other tokens it becomes an ordinary name entry,
  // compared literally.
  if (tokens.size() == 1 && tokens[0] == "*") {
    bypass.everything_ = true;
    return bypass;
  }
  for (const std::string_view token : tokens) bypass.entries_.push_back(NoProxyEntry(token));
  return bypass;
}

ProxyBypass ProxyBypass::FromWindowsList(std::string_view list) {
  ProxyBypass bypass;
  bypass.text_ = std::string(list);
  for (const std::string_view token : SplitOn(list, "; \t\r\n,")) {
    bypass.entries_.push_back(WindowsEntry(token));
  }
  return bypass;
}

ProxyBypass::Entry ProxyBypass::NoProxyEntry(std::string_view token) {
  Entry entry{Entry::Kind::kName, std::string(), HostAddress(), 0, 0};
  // An address, or a network with its bits.
  const size_t slash = token.find('/');
  std::string_view address_text = token.substr(0, slash);
  TakePort(&address_text, &entry.port);
  const std::optional<HostAddress> address = HostAddress::Parse(WithoutBrackets(address_text));
  if (address) {
    entry.kind = Entry::Kind::kAddress;
    entry.network = *address;
    // Without a slash all bits must agree, 32 for a four-byte address, so the entry fits that one
    // address.
    entry.prefix_bits = static_cast<int>(address->bytes().size() * 8);
    if (slash != std::string_view::npos) {
      entry.prefix_bits = -1;  // bits that are not a number match nothing
      const std::string_view bits = token.substr(slash + 1);
      if (const std::optional<uint64_t> value = DecimalValue(bits, 3)) {
        entry.prefix_bits = static_cast<int>(*value);
      }
    }
    return entry;
  }
  // The attempt above may have taken a port from the part before a slash; the name is parsed
  // afresh from the whole token.
  entry.port = 0;
  std::string_view name = token;
  TakePort(&name, &entry.port);
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  // ".example.com" and "example.com" become the same entry, which covers the domain itself and the
  // names below it.
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  entry.text = LowerText(name);
  return entry;
}

ProxyBypass::Entry ProxyBypass::WindowsEntry(std::string_view token) {
  Entry entry{Entry::Kind::kPattern, std::string(), HostAddress(), 0, 0};
  if (EqualIgnoringCase(token, "<local>")) {
    entry.kind = Entry::Kind::kLocal;
    return entry;
  }
  const size_t scheme_end = token.find("://");
  if (scheme_end != std::string_view::npos) token.remove_prefix(scheme_end + 3);
  TakePort(&token, &entry.port);
  entry.text = LowerText(WithoutBrackets(token));
  return entry;
}

bool ProxyBypass::Matches(std::string_view host, int port) const {
  if (everything_) return true;
  host = WithoutBrackets(host);
  const std::optional<HostAddress> address = HostAddress::Parse(host);
  std::string name = LowerText(host);
  // "example.com." is the same host written with the root dot, which entries do not carry.
  if (!address && !name.empty() && name.back() == '.') name.pop_back();
  for (const Entry& entry : entries_) {
    if (EntryMatches(entry, name, address, port)) return true;
  }
  return false;
}

bool ProxyBypass::EntryMatches(const Entry& entry, std::string_view name,
                               const std::optional<HostAddress>& address, int port) {
  // Port 0 in an entry means that it named none and holds for all ports.
  if (entry.port != 0 && entry.port != port) return false;
  switch (entry.kind) {
    case Entry::Kind::kAddress:
      return address && address->InNetwork(entry.network, entry.prefix_bits);
    case Entry::Kind::kName: {
      if (address || entry.text.empty() || name.size() < entry.text.size()) return false;
      const size_t above = name.size() - entry.text.size();
      return name.substr(above) == entry.text && (above == 0 || name[above - 1] == '.');
    }
    // Addresses are matched as text here, so "10.*" covers 10.1.2.3.
    case Entry::Kind::kPattern: return GlobMatches(entry.text, name);
    // The address test is needed because an IPv6 address has no dot either and would pass for a
    // local name.
    case Entry::Kind::kLocal: return !address && name.find('.') == std::string_view::npos;
  }
  return false;
}

}  // namespace kelvara
