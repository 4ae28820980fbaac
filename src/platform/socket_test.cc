#include "platform/socket.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/loopback.h"
#include "support/script_server.h"

namespace kelvara {
namespace {

using std::chrono::milliseconds;
using testing::ScriptServer;

// What one thread saw of its own connection.
struct Conversation {
  bool connected = false;
  SocketFailure connect_failure = SocketFailure::kOther;
  std::string received;
  SocketFailure receive_failure = SocketFailure::kOther;
};

// A port that was just free: nothing listens there.
int FreePort() {
  ScriptServer probe({});
  const auto client = TSocket::CreateTCP();
  client->Connect(0x7F000001u, probe.port());  // lets the server's thread finish
  return probe.port();
}

// Connects to 127.0.0.1:`port`, sends a request and receives until a
// receive gives nothing.
Conversation Converse(int port, SocketTimeouts timeouts) {
  Conversation conversation;
  const auto socket = TSocket::CreateTCP();
  if (!socket) return conversation;
  socket->SetTimeouts(timeouts);
  conversation.connected = socket->Connect(ResolveHostAddress(u"localhost"), port);
  conversation.connect_failure = socket->LastFailure();
  if (!conversation.connected) return conversation;
  const std::string request = "GET / HTTP/1.0\r\n\r\n";
  socket->Send(request.data(), static_cast<int64_t>(request.size()), 0);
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
  const int free_port = FreePort();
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
  SocketTimeouts timeouts;
  timeouts.connect = milliseconds(300);
  int port = 0;
  const testing::LoopbackSocket listener = testing::ListenOnLoopback(0, &port, 0);
  ASSERT_NE(listener, testing::kNoSocket);
  std::vector<std::unique_ptr<TSocket>> queued;
  SocketFailure failure = SocketFailure::kNone;
  for (int i = 0; i < 16 && failure == SocketFailure::kNone; ++i) {
    queued.push_back(TSocket::CreateTCP());
    queued.back()->SetTimeouts(timeouts);
    if (!queued.back()->Connect(0x7F000001u, port)) failure = queued.back()->LastFailure();
  }
  EXPECT_EQ(failure, SocketFailure::kTimedOut);
  queued.clear();
  testing::CloseSocket(listener);
}

TEST(SocketTest, APeerThatClosesWhileWeSendDoesNotKillTheProcess) {
  ScriptServer server({});
  const auto client = TSocket::CreateTCP();
  ASSERT_TRUE(client->Connect(0x7F000001u, server.port()));
  client->Send("\r\n\r\n", 4, 0);
  server.Request();  // the server has read the blank line and closed
  const std::string chunk(1 << 16, 'x');
  for (int i = 0; i < 50; ++i) client->Send(chunk.data(), static_cast<int64_t>(chunk.size()), 0);
  EXPECT_EQ(client->Send(chunk.data(), 1, 0), 0);
}

TEST(ResolveHostAddressTest, FirstIpv4AddressOfTheWholeName) {
  EXPECT_EQ(ResolveHostAddress(u"127.0.0.1"), 0x7F000001u);
  EXPECT_EQ(ResolveHostAddress(u"10.1.2.3"), 0x0A010203u);
  EXPECT_EQ(ResolveHostAddress(u"localhost"), 0x7F000001u);
  EXPECT_EQ(ResolveHostAddress(u"no-such-host.invalid"), 0u);
  // A port number is not a port: the whole text is a name.
  EXPECT_EQ(ResolveHostAddress(u"127.0.0.1:80"), 0u);
  EXPECT_EQ(ResolveHostAddress(u""), 0u);
}

}  // namespace
}  // namespace kelvara
