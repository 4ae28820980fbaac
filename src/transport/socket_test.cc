#include "transport/socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include "support/loopback.h"
#include "support/script_server.h"
#include "support/silent_listener.h"

namespace kelvara {
namespace {

using std::chrono::milliseconds;
using testing::ScriptServer;

const HostAddress kLoopback = HostAddress::IPv4(0x7F000001u);

// What one thread saw of its own connection.
struct Conversation {
  bool connected = false;
  SocketFailure connect_failure = SocketFailure::kOther;
  std::string received;
  SocketFailure receive_failure = SocketFailure::kOther;
};

// Connects to 127.0.0.1:`port`, sends a request and receives until a
// receive gives nothing.
Conversation Converse(int port, SocketTimeouts timeouts) {
  Conversation conversation;
  const auto socket = TSocket::CreateTCP(AddressFamily::kIPv4);
  if (!socket) return conversation;
  socket->SetTimeouts(timeouts);
  conversation.connected = socket->Connect(kLoopback, port);
  conversation.connect_failure = socket->LastFailure();
  if (!conversation.connected) return conversation;
  const std::string request = "GET / HTTP/1.0\r\n\r\n";
  EXPECT_EQ(socket->Send(request.data(), static_cast<int64_t>(request.size()), 0),
            static_cast<int64_t>(request.size()));
  char buffer[256];
  for (int64_t n; (n = socket->Recv(buffer, sizeof buffer, 0)) > 0;) {
    conversation.received.append(buffer, static_cast<size_t>(n));
  }
  conversation.receive_failure = socket->LastFailure();
  return conversation;
}

// Four threads at once, one socket each, as the page fetcher uses them: each
// has its own connection, and its own reason when it ends.
TEST(SocketThreadsTest, EachThreadHasItsOwnConnectionAndFailure) {
  SocketTimeouts timeouts;
  timeouts.receive = milliseconds(800);
  const int free_port = testing::FreeLoopbackPort();
  ScriptServer closing({{"one", milliseconds(50)}, {" two"}});
  ScriptServer other({{"another page"}});
  ScriptServer stalling({{"partial"}}, 0, milliseconds(2500));
  const int ports[] = {closing.port(), other.port(), stalling.port(), free_port};
  Conversation conversations[4];
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] { conversations[i] = Converse(ports[i], timeouts); });
  }
  for (std::thread& thread : threads) thread.join();

  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(conversations[i].connected) << i;
    EXPECT_EQ(conversations[i].connect_failure, SocketFailure::kNone) << i;
  }
  EXPECT_EQ(conversations[0].received, "one two");
  EXPECT_EQ(conversations[0].receive_failure, SocketFailure::kNone);  // the server closed
  EXPECT_EQ(conversations[1].received, "another page");
  EXPECT_EQ(conversations[1].receive_failure, SocketFailure::kNone);
  EXPECT_EQ(conversations[2].received, "partial");
  EXPECT_EQ(conversations[2].receive_failure, SocketFailure::kTimedOut);
  EXPECT_FALSE(conversations[3].connected);
  EXPECT_EQ(conversations[3].connect_failure, SocketFailure::kRefused);
}

// A listener whose queue of connections not yet accepted is full answers no
// further connect: it times out, after the socket's time-out.
TEST(SocketTest, AConnectNobodyAnswersTimesOut) {
  const testing::SilentListener silent("127.0.0.1", 0);
  ASSERT_TRUE(silent.silent());
  const auto client = TSocket::CreateTCP(AddressFamily::kIPv4);
  SocketTimeouts timeouts;
  timeouts.connect = milliseconds(300);
  client->SetTimeouts(timeouts);
  EXPECT_FALSE(client->Connect(kLoopback, silent.port()));
  EXPECT_EQ(client->LastFailure(), SocketFailure::kTimedOut);
}

TEST(SocketTest, APeerThatClosesWhileWeSendDoesNotKillTheProcess) {
  ScriptServer server({});
  const auto client = TSocket::CreateTCP(AddressFamily::kIPv4);
  ASSERT_TRUE(client->Connect(kLoopback, server.port()));
  EXPECT_EQ(client->Send("\r\n\r\n", 4, 0), 4);
  server.Request();  // the server has read the blank line and closed
  const std::string chunk(1 << 16, 'x');
  // Which of these sends the system still takes varies; none may end the
  // process.
  for (int i = 0; i < 50; ++i) {
    static_cast<void>(client->Send(chunk.data(), static_cast<int64_t>(chunk.size()), 0));
  }
  EXPECT_EQ(client->Send(chunk.data(), 1, 0), 0);
}

// A peer that takes the connection but never reads: the socket's buffers
// and the peer's fill up, and then no send finds room. SendAll must fail
// once the send time-out has passed without room, not wait for ever. (It
// runs on a thread of its own, so that a send that hangs fails the test
// instead of hanging it.)
TEST(SocketTest, APeerThatStopsReadingFailsTheSendAfterItsTimeOut) {
  int port = 0;
  const testing::LoopbackSocket listener = testing::ListenOnLoopback(0, &port);
  ASSERT_NE(listener, testing::kNoSocket);
  const auto client = TSocket::CreateTCP(AddressFamily::kIPv4);
  SocketTimeouts timeouts;
  timeouts.send = milliseconds(300);
  client->SetTimeouts(timeouts);
  ASSERT_TRUE(client->Connect(kLoopback, port));  // the system accepts it; nobody reads
  const std::string chunk(1 << 20, 'x');
  auto sending = std::async(std::launch::async, [&] {
    for (int i = 0; i < 512; ++i) {
      const Status sent = client->SendAll(chunk);
      if (!sent.ok()) return sent;
    }
    return Status();
  });
  const bool ended = sending.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  testing::CloseSocket(listener);  // resets the connection: ends a send that hangs
  EXPECT_TRUE(ended) << "the send did not time out";
  const Status sent = sending.get();
  EXPECT_EQ(sent, Status::Socket(SocketFailure::kTimedOut)) << sent.Reason();
}

// A receive told to expect more bytes than the first piece brings: it
// waits for them where the system can (one receive for the whole), never
// holds back the bytes of a peer that stops for longer than about a
// second, and times out only after the whole receive time-out without a
// byte.
TEST(SocketTest, AReceiveThatExpectsMoreWaitsForItButNotForEver) {
  struct Case {
    const char* what;
    std::vector<testing::ScriptStep> script;
    milliseconds stall;  // before the peer closes
    std::string first;   // what the first receive gives where receives wait
    SocketFailure last;  // why the receives end
  };
  const std::string rest(990, 'x');
  const Case cases[] = {
      {"the rest comes later", {{"0123456789", milliseconds(300)}, {rest}}, milliseconds(0),
       "0123456789" + rest, SocketFailure::kNone},
      {"the rest never comes", {{"0123456789"}}, milliseconds(6000), "0123456789",
       SocketFailure::kTimedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptServer server(c.script, 0, c.stall);
    const auto client = TSocket::CreateTCP(AddressFamily::kIPv4);
    SocketTimeouts timeouts;
    timeouts.receive = milliseconds(3500);
    client->SetTimeouts(timeouts);
    ASSERT_TRUE(client->Connect(kLoopback, server.port()));
    ASSERT_TRUE(client->SendAll("\r\n\r\n").ok());
    client->ExpectAtLeast(1000);
    char buffer[2048];
    const auto started = std::chrono::steady_clock::now();
    std::string received;
    int64_t n = client->Recv(buffer, sizeof buffer, 0);
    const auto first_took = std::chrono::steady_clock::now() - started;
    ASSERT_GT(n, 0);
    received.append(buffer, static_cast<size_t>(n));
    if (TSocket::WaitsForExpectedBytes()) {
      EXPECT_EQ(received, c.first);
    }
    // Well before the time-out, whatever the machine's load.
    EXPECT_LT(first_took, milliseconds(3000));
    const auto then = std::chrono::steady_clock::now();
    while ((n = client->Recv(buffer, sizeof buffer, 0)) > 0) {
      received.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(received, c.first);
    EXPECT_EQ(client->LastFailure(), c.last);
    // A time-out comes after the whole receive time-out of silence, not
    // after one of the waits it is made of.
    if (c.last == SocketFailure::kTimedOut) {
      EXPECT_GE(std::chrono::steady_clock::now() - then, timeouts.receive);
    }
  }
}

// Whether a kept connection may carry the next request: only while nothing
// came on it. A byte, the peer's close and its reset each end that, and the
// look takes no byte: what arrived is still there to read. (A reset's
// reason is the system's to keep or not: Linux gives it to the look.)
TEST(SocketTest, IdleOnlyWhileNothingCameAndTheLookTakesNothing) {
  struct Case {
    const char* peer_does;
    std::string sent;
    bool close = false;
    bool reset = false;
    std::string received;  // by the receive after the look
  };
  const Case cases[] = {
      {"sends a stray line end", "\r\n", false, false, "\r\n"},
      {"closes", "", true, false, ""},
      {"sends a byte and closes", "x", true, false, "x"},
      {"resets", "", false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peer_does);
    int port = 0;
    const testing::LoopbackSocket listener = testing::ListenOnLoopback(0, &port);
    ASSERT_NE(listener, testing::kNoSocket);
    const auto client = TSocket::CreateTCP(AddressFamily::kIPv4);
    ASSERT_TRUE(client->Connect(kLoopback, port));
    const testing::LoopbackSocket peer = testing::AcceptConnection(listener);
    testing::CloseSocket(listener);
    EXPECT_TRUE(client->Idle());
    EXPECT_TRUE(client->Idle());  // looking twice changes nothing
    if (!c.sent.empty()) {
      EXPECT_TRUE(testing::SendSome(peer, c.sent));
    }
    if (c.reset) {
      testing::ResetSocket(peer);
    } else if (c.close) {
      testing::CloseSocket(peer);
    }
    // The look never waits: it sees what has arrived once it has.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client->Idle() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_FALSE(client->Idle());
    char buffer[16];
    const int64_t n = client->Recv(buffer, sizeof buffer, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), c.received);
    if (!c.close && !c.reset) testing::CloseSocket(peer);
    client->Close();
    EXPECT_FALSE(client->Idle());
  }
}

TEST(ResolveHostAddressesTest, EveryAddressOfTheWholeNameOrTheNameDoesNotResolve) {
  struct Case {
    std::u16string host;
    std::vector<std::string> addresses;  // empty: the name does not resolve
  };
  const Case cases[] = {
      {u"127.0.0.1", {"127.0.0.1"}},
      {u"10.1.2.3", {"10.1.2.3"}},
      {u"::1", {"::1"}},
      {u"2001:db8::7", {"2001:db8::7"}},
      {u"no-such-host.invalid", {}},
      // A port number is not a port: the whole text is a name.
      {u"127.0.0.1:80", {}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    const HostLookup lookup = ResolveHostAddresses(c.host);
    std::vector<std::string> addresses;
    for (const HostAddress& address : lookup.addresses) addresses.push_back(address.ToString());
    EXPECT_EQ(addresses, c.addresses) << BytesFromText(c.host);
    EXPECT_EQ(lookup.status, c.addresses.empty() ? Status::NoAddress() : Status())
        << BytesFromText(c.host);
  }
}

TEST(ResolveHostAddressesTest, ANameGivesItsAddresses) {
  const HostLookup lookup = ResolveHostAddresses(u"localhost");
  ASSERT_TRUE(lookup.status.ok());
  // The system's hosts file may give ::1 too, before or after.
  EXPECT_NE(std::find(lookup.addresses.begin(), lookup.addresses.end(), kLoopback),
            lookup.addresses.end());
}

}  // namespace
}  // namespace kelvara
