#ifndef KELVARA_TESTS_SUPPORT_SCRIPT_SERVER_H_
#define KELVARA_TESTS_SUPPORT_SCRIPT_SERVER_H_

// A TCP server on 127.0.0.1 (or another loopback address) for tests: it takes one connection, reads
// the request up to its blank line, then sends a script of byte chunks with pauses between them,
// and closes (or stalls first).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/loopback.h"

namespace kelvara::testing {

struct ScriptStep {
  std::string bytes;
  std::chrono::milliseconds pause_after{0};
};

// The bytes a client sends up to the blank line that ends its request, or
// what came before it stopped sending.
std::string ReceiveRequest(LoopbackSocket client);

class ScriptServer {
 public:
  // Port 0 picks a free port; `address` is an IP address as text.
  explicit ScriptServer(std::vector<ScriptStep> script, int port = 0,
                        std::chrono::milliseconds stall_before_close = {},
                        std::string_view address = "127.0.0.1");
  ~ScriptServer();

  int port() const { return port_; }
  // The bytes the client sent, once the connection is over.
  std::string Request();

 private:
  void Serve();

  std::vector<ScriptStep> script_;
  std::chrono::milliseconds stall_;
  intptr_t listener_ = -1;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_SCRIPT_SERVER_H_
