/*
 * Serves a single client on a background thread, from accept to close. Request() and the
 * destructor both join that thread, so request_ is read only after its last write and needs no
 * lock.
 */
#include "support/script_server.h"

#include <stdexcept>

#include "support/loopback.h"

namespace kelvara::testing {

ScriptServer::ScriptServer(std::vector<ScriptStep> script, int port,
                           std::chrono::milliseconds stall_before_close, std::string_view address)
    : script_(std::move(script)), stall_(stall_before_close) {
  listener_ = ListenOn(address, port, &port_);
  if (listener_ == kNoSocket) throw std::runtime_error("test server cannot listen");
  thread_ = std::thread([this] { Serve(); });
}

ScriptServer::~ScriptServer() {
  // Request() may have joined already, and joining twice would throw.
  if (thread_.joinable()) thread_.join();
  CloseSocket(listener_);
}

std::string ScriptServer::Request() {
  if (thread_.joinable()) thread_.join();
  return request_;
}

std::string ReceiveRequest(LoopbackSocket client) {
  std::string request;
  char buffer[4096];
  // Searches the whole text each time, since the blank line may be split between two receives.
  while (request.find("\r\n\r\n") == std::string::npos) {
    if (!WaitReadable(client, std::chrono::milliseconds(5000))) break;
    const int64_t n = ReceiveSome(client, buffer, sizeof buffer);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  return request;
}

void ScriptServer::Serve() {
  using std::chrono::milliseconds;
  // The limit keeps a join from hanging when no client connects.
  if (!WaitReadable(listener_, milliseconds(10000))) return;  // nobody came
  const LoopbackSocket client = AcceptConnection(listener_);
  if (client == kNoSocket) return;
  request_ = ReceiveRequest(client);
  for (const ScriptStep& step : script_) {
    SendSome(client, step.bytes);
    std::this_thread::sleep_for(step.pause_after);
  }
  std::this_thread::sleep_for(stall_);
  CloseSocket(client);
}

}  // namespace kelvara::testing
