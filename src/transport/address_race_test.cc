// The address race over real sockets on loopback addresses (127.0.0.2,
// ::1), so these tests run in a private network namespace
// (tests/in-netns.sh), where nothing else listens.

#include "transport/address_race.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/listener.h"
#include "support/loopback.h"
#include "support/script_server.h"
#include "support/silent_listener.h"

namespace kelvara {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// "a b c": the addresses written with blanks between them.
std::vector<HostAddress> Addresses(const std::string& texts) {
  std::vector<HostAddress> addresses;
  std::istringstream words(texts);
  for (std::string word; words >> word;) {
    const std::optional<HostAddress> address = HostAddress::Parse(word);
    if (!address) {
      ADD_FAILURE() << "not an address: " << word;
      continue;
    }
    addresses.push_back(*address);
  }
  return addresses;
}

std::string Texts(const std::vector<HostAddress>& addresses) {
  std::string texts;
  for (const HostAddress& address : addresses) {
    texts += (texts.empty() ? "" : " ") + address.ToString();
  }
  return texts;
}

TEST(RaceOrderTest, TheFamiliesTakeTurnsStartingWithTheFirstAddresssFamily) {
  struct Case {
    std::string given;
    std::string tried;
  };
  const Case cases[] = {
      {"", ""},
      {"10.0.0.1", "10.0.0.1"},
      {"10.0.0.1 10.0.0.2 10.0.0.3", "10.0.0.1 10.0.0.2 10.0.0.3"},
      {"2001:db8::1 2001:db8::2 10.0.0.1 10.0.0.2", "2001:db8::1 10.0.0.1 2001:db8::2 10.0.0.2"},
      {"10.0.0.1 2001:db8::1 2001:db8::2 2001:db8::3",
       "10.0.0.1 2001:db8::1 2001:db8::2 2001:db8::3"},
      {"10.0.0.1 10.0.0.2 10.0.0.3 2001:db8::1", "10.0.0.1 2001:db8::1 10.0.0.2 10.0.0.3"},
      {"2001:db8::1 10.0.0.1 10.0.0.2 10.0.0.3 2001:db8::2",
       "2001:db8::1 10.0.0.1 2001:db8::2 10.0.0.2 10.0.0.3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Texts(RaceOrder(Addresses(c.given))), c.tried) << c.given;
  }
}

// Listening sockets on one port of several loopback addresses: the
// "serving" ones take connections (the system accepts them into the queue;
// nobody needs to call accept), the "silent" ones drop them; on any other
// address of the race nothing listens, which refuses.
class Listeners {
 public:
  Listeners(const std::string& serving, const std::string& silent) {
    for (const HostAddress& address : Addresses(serving)) {
      serving_.push_back(std::make_unique<testing::Listener>(address.ToString(), port_));
      EXPECT_TRUE(serving_.back()->listening()) << address.ToString() << " port " << port_;
      port_ = serving_.back()->port();
    }
    for (const HostAddress& address : Addresses(silent)) {
      silent_.push_back(std::make_unique<testing::SilentListener>(address.ToString(), port_));
      EXPECT_TRUE(silent_.back()->silent()) << address.ToString() << " port " << port_;
      port_ = silent_.back()->port();
    }
  }

  // 0 until the first listener has picked a free port.
  int port() const { return port_; }

 private:
  int port_ = 0;
  std::vector<std::unique_ptr<testing::Listener>> serving_;
  std::vector<std::unique_ptr<testing::SilentListener>> silent_;
};

// The first address that answers wins, whatever the others do; an address
// that refuses costs nothing, one that drops silently costs the attempt
// delay, not the connect time-out (30 s here).
TEST(ConnectRaceTest, TheFirstAddressThatAnswersWins) {
  struct Case {
    const char* what;
    std::string race;  // the addresses in the resolver's order
    std::string serving;
    std::string silent;
    std::string winner;
  };
  const Case cases[] = {
      {"IPv6 loopback alone", "::1", "::1", "", "::1"},
      {"the first refuses", "127.0.0.2 127.0.0.1", "127.0.0.1", "", "127.0.0.1"},
      {"IPv6 refuses", "::1 127.0.0.1", "127.0.0.1", "", "127.0.0.1"},
      {"IPv4 refuses", "127.0.0.2 ::1", "::1", "", "::1"},
      {"both answer", "127.0.0.2 127.0.0.1", "127.0.0.1 127.0.0.2", "", "127.0.0.2"},
      {"the first drops silently", "127.0.0.2 127.0.0.1", "127.0.0.1", "127.0.0.2", "127.0.0.1"},
      {"IPv6 drops silently", "::1 127.0.0.1", "127.0.0.1", "::1", "127.0.0.1"},
      {"two refuse, one drops, the last answers", "127.0.0.2 ::1 127.0.0.3 127.0.0.4", "127.0.0.4",
       "127.0.0.3", "127.0.0.4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Listeners listeners(c.serving, c.silent);
    const Clock::time_point start = Clock::now();
    const RaceResult result = ConnectRace(Addresses(c.race), listeners.port(), SocketTimeouts());
    EXPECT_TRUE(result.status.ok()) << result.status.Reason();
    EXPECT_EQ(result.address.ToString(), c.winner);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    ASSERT_NE(result.socket, nullptr);
    EXPECT_TRUE(result.socket->Connected());
  }
}

TEST(ConnectRaceTest, BytesGoBothWaysOverIPv6) {
  testing::ScriptServer server({{"HTTP/1.0 200 OK\r\n\r\nover IPv6"}}, 0, {}, "::1");
  const HostLookup lookup = ResolveHostAddresses(u"::1");
  ASSERT_TRUE(lookup.status.ok());
  const RaceResult result = ConnectRace(lookup.addresses, server.port(), SocketTimeouts());
  ASSERT_TRUE(result.status.ok()) << result.status.Reason();
  EXPECT_EQ(result.address.family(), AddressFamily::kIPv6);
  EXPECT_TRUE(result.socket->SendAll("GET / HTTP/1.0\r\n\r\n").ok());
  std::string received;
  char buffer[256];
  for (int64_t n; (n = result.socket->Recv(buffer, sizeof buffer, 0)) > 0;) {
    received.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(received, "HTTP/1.0 200 OK\r\n\r\nover IPv6");
  EXPECT_EQ(server.Request(), "GET / HTTP/1.0\r\n\r\n");
}

TEST(ConnectRaceTest, WhenNoAddressAnswersTheLastReasonIsTold) {
  const int port = testing::FreeLoopbackPort();
  const RaceResult refused =
      ConnectRace(Addresses("127.0.0.2 ::1 127.0.0.1"), port, SocketTimeouts());
  EXPECT_EQ(refused.status, Status::Socket(SocketFailure::kRefused)) << refused.status.Reason();
  EXPECT_EQ(refused.socket, nullptr);
  EXPECT_TRUE(refused.address.empty());

  const RaceResult none = ConnectRace({}, port, SocketTimeouts());
  EXPECT_EQ(none.status, Status::NoAddress());
}

// Six addresses that all drop silently: the connect time-out covers the
// whole race. Were it each attempt's, the last attempt, started 5 × 500 ms
// after the first, would end 3.5 s after the start, well past the bound.
TEST(ConnectRaceTest, TheConnectTimeOutCoversTheWholeRace) {
  const std::string silent = "127.0.0.2 127.0.0.3 127.0.0.4 127.0.0.5 127.0.0.6 127.0.0.7";
  const Listeners listeners("", silent);
  SocketTimeouts timeouts;
  timeouts.connect = milliseconds(1000);
  const Clock::time_point start = Clock::now();
  const RaceResult result =
      ConnectRace(Addresses(silent), listeners.port(), timeouts, milliseconds(500));
  const Clock::duration took = Clock::now() - start;
  EXPECT_EQ(result.status, Status::Socket(SocketFailure::kTimedOut)) << result.status.Reason();
  EXPECT_GE(took, milliseconds(1000));
  EXPECT_LT(took, milliseconds(2000));
}

}  // namespace
}  // namespace kelvara
