#include "support/script_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace kelvara::testing {

ScriptServer::ScriptServer(std::vector<ScriptStep> script, int port,
                           std::chrono::milliseconds stall_before_close)
    : script_(std::move(script)), stall_(stall_before_close) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_, 4) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener_);
    throw std::runtime_error("test server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

ScriptServer::~ScriptServer() {
  if (thread_.joinable()) thread_.join();
  close(listener_);
}

std::string ScriptServer::Request() {
  if (thread_.joinable()) thread_.join();
  return request_;
}

void ScriptServer::Serve() {
  pollfd waiting{listener_, POLLIN, 0};
  if (poll(&waiting, 1, 10000) != 1) return;  // nobody came
  const int client = accept(listener_, nullptr, nullptr);
  if (client < 0) return;
  char buffer[4096];
  while (request_.find("\r\n\r\n") == std::string::npos) {
    pollfd readable{client, POLLIN, 0};
    if (poll(&readable, 1, 5000) != 1) break;
    const ssize_t n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request_.append(buffer, static_cast<size_t>(n));
  }
  for (const ScriptStep& step : script_) {
    send(client, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(step.pause_after);
  }
  std::this_thread::sleep_for(stall_);
  close(client);
}

FullListener::FullListener() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_, 0) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener_);
    throw std::runtime_error("test listener cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // Connections that complete into the queue, until one finds it full.
  for (int i = 0; i < 8; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    waiting_.push_back(fd);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    pollfd done{fd, POLLOUT, 0};
    if (poll(&done, 1, 200) != 1) break;
  }
}

FullListener::~FullListener() {
  for (const int fd : waiting_) close(fd);
  close(listener_);
}

}  // namespace kelvara::testing
