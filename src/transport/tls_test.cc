// The TLS layer against nginx's test ports, each showing one kind of
// certificate (tests/with-sample-wiki.sh --https). Run inside that script,
// where the tests' CA is the only trusted root and www.kelvara.com is
// 127.0.0.1.

#include "transport/tls.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "support/wine.h"

namespace kelvara {
namespace {

const HostAddress kLoopback = HostAddress::IPv4(0x7F000001u);

struct Handshake {
  std::unique_ptr<TlsSession> session;
  Status status;
  TlsFailure failure() const { return status.tls_failure(); }
};

Handshake ConnectTo(TlsContext& context, int port, TextView host = u"www.kelvara.com") {
  Handshake handshake;
  auto socket = TSocket::CreateTCP(AddressFamily::kIPv4);
  if (!socket || !socket->Connect(kLoopback, port)) {
    ADD_FAILURE() << "no TCP connection to port " << port;
    return handshake;
  }
  handshake.status = context.Connect(std::move(socket), host, &handshake.session);
  EXPECT_EQ(handshake.status.ok(), handshake.session != nullptr);
  return handshake;
}

// A request for `path` and everything the server answers, until it closes.
std::string Exchange(TlsSession& session, const std::string& path = "/") {
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: www.kelvara.com\r\n\r\n";
  EXPECT_EQ(session.Send(request.data(), static_cast<int64_t>(request.size())), Status());
  std::string response;
  char buffer[4096];
  for (int64_t n; (n = session.Recv(buffer, sizeof buffer)) > 0;) {
    response.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(session.LastFailure(), SocketFailure::kNone);
  EXPECT_FALSE(session.Connected());
  return response;
}

TEST(TlsTest, EachKindOfCertificateGivesItsOwnReason) {
  const auto context = TlsContext::Create();
  ASSERT_TRUE(context);
  const struct {
    int port;
    TlsFailure failure;
  } cases[] = {
      {8444, TlsFailure::kSelfSigned},
      {8445, TlsFailure::kNameMismatch},
      {8446, TlsFailure::kExpired},
      {8447, TlsFailure::kUntrusted},
  };
  for (const auto& c : cases) {
    const Handshake handshake = ConnectTo(*context, c.port);
    EXPECT_FALSE(handshake.session) << c.port;
    EXPECT_EQ(handshake.failure(), c.failure) << c.port << ": " << handshake.status.Reason();
  }
  // The good certificate, asked for under another name.
  const Handshake other_name = ConnectTo(*context, 8443, u"other.example");
  EXPECT_FALSE(other_name.session);
  EXPECT_EQ(other_name.failure(), TlsFailure::kNameMismatch);
}

TEST(TlsTest, ATrustedServerAnswersAndTheNextHandshakeResumes) {
  // Wine's Schannel resumes no session: it keeps none of its GnuTLS
  // sessions, and has no answer to the question whether one was resumed.
  // Under Wine every handshake is a full one, and only that is checked.
  const bool resumes = !testing::RunsUnderWine();
  if (!resumes) std::cout << "Under Wine: Schannel resumes no TLS session; none is expected\n";
  const auto context = TlsContext::Create();
  ASSERT_TRUE(context);
  for (int i = 0; i < 3; ++i) {
    Handshake handshake = ConnectTo(*context, 8443);
    ASSERT_TRUE(handshake.session) << handshake.status.Reason();
    // The first handshake is a full one; those after it resume its session.
    EXPECT_EQ(handshake.session->Resumed(), resumes && i > 0) << i;
    const std::string response = Exchange(*handshake.session);
    EXPECT_EQ(response.substr(0, 15), "HTTP/1.1 200 OK") << i;
    EXPECT_EQ(response.substr(response.size() - 5), "\r\nok\n") << i;
  }
  // Another context has no session to resume.
  const auto fresh = TlsContext::Create();
  Handshake handshake = ConnectTo(*fresh, 8443);
  ASSERT_TRUE(handshake.session);
  EXPECT_FALSE(handshake.session->Resumed());
}

// A server written as an address: no name goes out in the handshake, and
// the certificate must hold the address among its IP address entries (the
// good one holds 127.0.0.1 and ::1; dns-address on 8449 names "127.0.0.1"
// as a DNS name only, which is no address). The TCP connection goes to
// 127.0.0.1 whatever the host says.
TEST(TlsTest, AServerWrittenAsAnAddressSendsNoNameAndIsCheckedByAddress) {
  const auto context = TlsContext::Create();
  ASSERT_TRUE(context);
  const struct {
    int port;
    const char16_t* host;
    TlsFailure failure;
    const char* name_sent;
  } cases[] = {
      {8443, u"www.kelvara.com", TlsFailure::kNone, "www.kelvara.com"},
      {8443, u"127.0.0.1", TlsFailure::kNone, ""},
      {8443, u"[::1]", TlsFailure::kNone, ""},
      {8443, u"::1", TlsFailure::kNone, ""},
      {8443, u"127.0.0.2", TlsFailure::kNameMismatch, ""},
      {8443, u"[::2]", TlsFailure::kNameMismatch, ""},
      {8449, u"127.0.0.1", TlsFailure::kNameMismatch, ""},
      {8445, u"127.0.0.1", TlsFailure::kNameMismatch, ""},
  };
  for (const auto& c : cases) {
    const std::string host = BytesFromText(c.host);
    Handshake handshake = ConnectTo(*context, c.port, c.host);
    EXPECT_EQ(handshake.failure(), c.failure) << host << ": " << handshake.status.Reason();
    if (!handshake.session) continue;
    const std::string response = Exchange(*handshake.session, "/sni");
    EXPECT_TRUE(response.ends_with(std::string("\r\n\r\n") + c.name_sent + "\n"))
        << host << ": " << response;
  }
  // An address's session is resumed as a name's is (Wine's Schannel
  // resumes none).
  if (!testing::RunsUnderWine()) {
    Handshake again = ConnectTo(*context, 8443, u"127.0.0.1");
    ASSERT_TRUE(again.session);
    EXPECT_TRUE(again.session->Resumed());
  }
}

TEST(TlsTest, ALongAnswerArrivesWhole) {
  const auto context = TlsContext::Create();
  ASSERT_TRUE(context);
  Handshake handshake = ConnectTo(*context, 8443);
  ASSERT_TRUE(handshake.session) << handshake.status.Reason();
  // Many records, which the socket hands over in pieces that cut them.
  const std::string response = Exchange(*handshake.session, "/lines");
  std::string lines;
  for (int i = 1; i <= 100000; ++i) lines += std::to_string(i) + "\n";
  const size_t body = response.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_TRUE(response.substr(body + 4) == lines) << response.size() - body - 4 << " bytes";
}

TEST(TlsTest, NoHandshakeComesAboutWithoutTls12Or13) {
  const auto context = TlsContext::Create();
  ASSERT_TRUE(context);
  // Port 80 answers in plain HTTP; port 8448, with a trusted certificate,
  // speaks only TLS 1.0 and 1.1.
  for (const int port : {80, 8448}) {
    const Handshake handshake = ConnectTo(*context, port);
    EXPECT_FALSE(handshake.session) << port;
    EXPECT_EQ(handshake.failure(), TlsFailure::kHandshake) << port;
  }
}

}  // namespace
}  // namespace kelvara
