// The address book over real sockets, with the names of tests/netns-hosts:
// run in a private network namespace (tests/in-netns.sh --hosts), where
// those names resolve and nothing else listens on loopback.

#include "transport/host_addresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "http/http_client.h"
#include "support/listener.h"
#include "support/script_server.h"

namespace kelvara {
namespace {

using testing::Listener;

TEST(HostAddressesTest, ANameThatDoesNotResolveStaysUnresolved) {
  HostAddresses book;
  const RaceResult result = book.Connect(u"no-such-host.invalid", 80, SocketTimeouts());
  EXPECT_EQ(result.status, Status::NoAddress());
  EXPECT_EQ(result.socket, nullptr);
  EXPECT_EQ(book.Lookup(u"no-such-host.invalid").status, Status::NoAddress());
}

TEST(HostAddressesTest, AnIPv6OnlyHostByNameOrAddress) {
  const Listener listener("::1", 0);
  ASSERT_TRUE(listener.listening());
  HostAddresses book;
  for (const TextView host : {TextView(u"ipv6-only.test"), TextView(u"[::1]")}) {
    const RaceResult result = book.Connect(host, listener.port(), SocketTimeouts());
    EXPECT_TRUE(result.status.ok()) << result.status.Reason();
    EXPECT_EQ(result.address.ToString(), "::1");
  }
}

// The book goes straight to the address that answered last, even when the
// resolver puts another first and that one answers again; when the
// remembered one stops answering it starts over from the full list.
TEST(HostAddressesTest, GoesStraightToTheAddressThatAnsweredLast) {
  HostAddresses book;
  const HostLookup lookup = book.Lookup(u"two-addresses.test");
  ASSERT_EQ(lookup.addresses.size(), 2u);
  const std::string first = lookup.addresses[0].ToString();
  const std::string second = lookup.addresses[1].ToString();
  auto connect_to = [&](int port) {
    const RaceResult result = book.Connect(u"two-addresses.test", port, SocketTimeouts());
    EXPECT_TRUE(result.status.ok()) << result.status.Reason();
    return result.address.ToString();
  };

  auto first_listener = std::make_unique<Listener>(first, 0);
  ASSERT_TRUE(first_listener->listening()) << first;
  const int port = first_listener->port();
  auto second_listener = std::make_unique<Listener>(second, port);
  ASSERT_TRUE(second_listener->listening()) << second << " port " << port;
  EXPECT_EQ(connect_to(port), first);  // both answer: the resolver's first
  first_listener.reset();
  EXPECT_EQ(connect_to(port), second);  // the first refuses now
  first_listener = std::make_unique<Listener>(first, port);
  ASSERT_TRUE(first_listener->listening()) << first << " port " << port;
  EXPECT_EQ(connect_to(port), second);  // remembered, though the first answers again
  second_listener.reset();
  EXPECT_EQ(connect_to(port), first);  // the remembered one stopped: the full list again
  first_listener.reset();
  const RaceResult none = book.Connect(u"two-addresses.test", port, SocketTimeouts());
  EXPECT_EQ(none.status, Status::Socket(SocketFailure::kRefused)) << none.status.Reason();
}

// Threads that connect to the same new host at once share one book: each
// gets a connection, and every lookup after them gives the same answer.
// Under ThreadSanitizer this shows the book's lock at work.
TEST(HostAddressesTest, ThreadsConnectToOneNewHostAtOnce) {
  const Listener v6("::1", 0);
  const Listener v4("127.0.0.1", v6.port());
  ASSERT_TRUE(v6.listening() && v4.listening()) << "port " << v6.port();
  HostAddresses book;
  constexpr int kThreads = 8;
  std::vector<RaceResult> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      results[static_cast<size_t>(i)] =
          book.Connect(u"dual-stack.test", v6.port(), SocketTimeouts());
    });
  }
  for (std::thread& thread : threads) thread.join();
  const HostLookup lookup = book.Lookup(u"dual-stack.test");
  ASSERT_EQ(lookup.addresses.size(), 2u);
  for (const RaceResult& result : results) {
    EXPECT_TRUE(result.status.ok()) << result.status.Reason();
    EXPECT_NE(std::find(lookup.addresses.begin(), lookup.addresses.end(), result.address),
              lookup.addresses.end());
  }
}

// The client connects through the book: a wiki whose name has an IPv6
// address only gives its page as over IPv4.
TEST(HostAddressesTest, TheClientReachesAWikiOnIPv6Only) {
  testing::ScriptServer server({{"HTTP/1.0 200 OK\r\n\r\nthe page\r\n"}}, 0, {}, "::1");
  HttpClient::Options options;
  options.port = server.port();
  HttpClient client(options);
  const FetchedPage page = client.Fetch(u"ipv6-only.test/wiki/index.php?title=Page");
  EXPECT_EQ(page.outcome, FetchOutcome::kComplete);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.text, "the page");
  EXPECT_EQ(server.Request(),
            "GET /wiki/index.php?title=Page HTTP/1.0\r\nHost: ipv6-only.test\r\n\r\n");
}

}  // namespace
}  // namespace kelvara
