#include "support/page_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace kelvara::testing {
namespace {

// The target of "GET <target> HTTP/1.0".
std::string TargetOf(const std::string& request) {
  const size_t begin = request.find(' ');
  const size_t end = request.rfind(" HTTP/1.0\r\n", request.find("\r\n"));
  if (begin == std::string::npos || end == std::string::npos || end <= begin) return "";
  return request.substr(begin + 1, end - begin - 1);
}

bool SendAll(int client, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

PageServer::PageServer(std::map<std::string, PageScript> pages) : pages_(std::move(pages)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener_);
    throw std::runtime_error("test server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

PageServer::~PageServer() {
  stopping_ = true;
  acceptor_.join();
  for (std::thread& connection : connections_) connection.join();
  close(listener_);
}

std::vector<std::string> PageServer::Targets() {
  std::lock_guard<std::mutex> lock(mutex_);
  return targets_;
}

void PageServer::Accept() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 20) != 1) continue;
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    const int open = ++open_;
    for (int most = most_open_; open > most && !most_open_.compare_exchange_weak(most, open);) {
    }
    connections_.emplace_back([this, client] { Serve(client); });
  }
}

void PageServer::Serve(int client) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd readable{client, POLLIN, 0};
    if (poll(&readable, 1, 5000) != 1) break;
    const ssize_t n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  const std::string target = TargetOf(request);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    targets_.push_back(target);
  }
  const auto page = pages_.find(target);
  if (page != pages_.end()) {
    const PageScript& script = page->second;
    for (const ScriptStep& step : script.steps) {
      SendAll(client, step.bytes);
      std::this_thread::sleep_for(step.pause_after);
    }
    while (script.endless && !stopping_ && SendAll(client, script.steps.back().bytes)) {
    }
    std::this_thread::sleep_for(script.stall_before_close);
  }
  // Counted closed before the socket is, so that a client's next connection
  // never finds this one still counted.
  --open_;
  close(client);
}

}  // namespace kelvara::testing
