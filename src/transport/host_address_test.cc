/*
 * Checks HostAddress with tables of cases: text that parses and is written back in its usual form,
 * text that is refused, and prefixes that match or don't. Each loop adds the row's own text to its
 * failure messages, so that a failing row can be told from the others.
 */
#include "transport/host_address.h"

#include <gtest/gtest.h>

#include <optional>

namespace kelvara {
namespace {

// Text in, the address's usual text out: the shortest form, lower case,
// "::" for the longest run of zero groups (the first of equal runs, never a
// single group), IPv4-mapped addresses with their dotted tail.
TEST(HostAddressTest, ParsesAndWritesBothFamilies) {
  struct Case {
    std::string text;
    AddressFamily family;
    std::string written;
  };
  const Case cases[] = {
      {"127.0.0.1", AddressFamily::kIPv4, "127.0.0.1"},
      {"0.0.0.0", AddressFamily::kIPv4, "0.0.0.0"},
      {"255.255.255.255", AddressFamily::kIPv4, "255.255.255.255"},
      {"::1", AddressFamily::kIPv6, "::1"},
      {"::", AddressFamily::kIPv6, "::"},
      {"1::", AddressFamily::kIPv6, "1::"},
      {"2001:DB8:0:0:0:0:0:1", AddressFamily::kIPv6, "2001:db8::1"},
      {"2001:0db8:0000:0000:0001:0000:0000:0001", AddressFamily::kIPv6, "2001:db8::1:0:0:1"},
      {"2001:db8:0:1:1:1:1:1", AddressFamily::kIPv6, "2001:db8:0:1:1:1:1:1"},
      {"2001:0:0:1:0:0:0:1", AddressFamily::kIPv6, "2001:0:0:1::1"},
      {"1:2:3:4:5:6:7::", AddressFamily::kIPv6, "1:2:3:4:5:6:7:0"},
      {"fe80::1:2", AddressFamily::kIPv6, "fe80::1:2"},
      {"::ffff:192.0.2.1", AddressFamily::kIPv6, "::ffff:192.0.2.1"},
      {"::ffff:c000:201", AddressFamily::kIPv6, "::ffff:192.0.2.1"},
      {"64:ff9b::192.0.2.33", AddressFamily::kIPv6, "64:ff9b::c000:221"},
  };
  for (const Case& c : cases) {
    const std::optional<HostAddress> address = HostAddress::Parse(c.text);
    // Ends the test on a failure, because the lines below dereference the optional.
    ASSERT_TRUE(address.has_value()) << c.text;
    EXPECT_EQ(address->family(), c.family) << c.text;
    EXPECT_EQ(address->ToString(), c.written) << c.text;
    // The written text must lead back to an equal address, in family, scope and all sixteen bytes.
    EXPECT_EQ(HostAddress::Parse(address->ToString()), address) << c.text;
  }
  EXPECT_EQ(HostAddress::Parse("10.1.2.3"), HostAddress::IPv4(0x0A010203u));
  EXPECT_EQ(HostAddress().ToString(), "");
}

TEST(HostAddressTest, RefusesWhatIsNoAddress) {
  // Several rows sit just past a limit. Seven groups take 14 bytes and leave two, too few for a
  // dotted tail, and eight groups leave nothing for "::" to stand for. Brackets, a zone and a port
  // are refused because Parse takes the bare address.
  for (const char* text : {"",
                           "1.2.3",
                           "1.2.3.4.5",
                           "256.1.1.1",
                           "01.2.3.4",
                           "1.2.3.4 ",
                           " 1.2.3.4",
                           "1..2.3",
                           "example.com",
                           "1.2.3.-4",
                           ":",
                           ":::",
                           "1:::2",
                           "1::2::3",
                           ":1::",
                           "1::2:",
                           "12345::",
                           "1:2:3:4:5:6:7:8:9",
                           "1:2:3:4:5:6:7:8::",
                           "::1:2:3:4:5:6:7:8",
                           "g::1",
                           "[::1]",
                           "::1%eth0",
                           "::1.2.3",
                           "1:2:3:4:5:6:7:1.2.3.4",
                           "127.0.0.1:80"}) {
    EXPECT_FALSE(HostAddress::Parse(text).has_value()) << text;
  }
}

TEST(HostAddressTest, InNetworkComparesTheFirstBits) {
  struct Case {
    const char* address;
    const char* network;
    int bits;
    bool in;
  };
  // At 25 bits the last byte is compared by its top bit alone, which 129 shares with 128 and 127
  // does not. The row with 33 bits has equal addresses, so it can fail by the prefix length alone;
  // the last row has 0 bits, so by the family alone.
  const Case cases[] = {
      {"192.168.1.7", "192.168.0.0", 16, true},
      {"192.169.1.7", "192.168.0.0", 16, false},
      {"10.0.0.1", "10.0.0.1", 32, true},
      {"10.0.0.2", "10.0.0.1", 32, false},
      {"10.0.0.129", "10.0.0.128", 25, true},
      {"10.0.0.127", "10.0.0.128", 25, false},
      {"1.2.3.4", "9.9.9.9", 0, true},
      {"1.2.3.4", "1.2.3.4", 33, false},
      {"2001:db8::5", "2001:db8::", 32, true},
      {"2001:db9::5", "2001:db8::", 32, false},
      {"::1", "::1", 128, true},
      {"127.0.0.1", "::1", 0, false},  // another family
  };
  for (const Case& c : cases) {
    const std::optional<HostAddress> address = HostAddress::Parse(c.address);
    const std::optional<HostAddress> network = HostAddress::Parse(c.network);
    // A mistyped row is reported and skipped, so the remaining rows still run.
    if (!address || !network) {
      ADD_FAILURE() << "not an address: " << c.address << " or " << c.network;
      continue;
    }
    EXPECT_EQ(address->InNetwork(*network, c.bits), c.in)
        << c.address << " in " << c.network << "/" << c.bits;
  }
}

}  // namespace
}  // namespace kelvara
