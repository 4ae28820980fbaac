/*
 * One thread accepts connections and starts another thread for each, so that slow scripts overlap.
 * A connection's thread reads the request, records its target under the mutex, wakes
 * WaitForRequests, and plays the script with the lock released. Shutdown relies on the stop flag,
 * which both the accept loop and endless scripts watch.
 */
#include "support/page_server.h"

#include <stdexcept>

#include "support/loopback.h"

namespace kelvara::testing {
namespace {

using std::chrono::milliseconds;

// The target of "GET <target> HTTP/1.0".
std::string TargetOf(const std::string& request) {
  const size_t begin = request.find(' ');
  // Searches back from the end of the request line. In "GET /a HTTP/1.0" the spaces are at 3 and
  // 6, so the target is the 2 characters from 4; another HTTP version yields "".
  const size_t end = request.rfind(" HTTP/1.0\r\n", request.find("\r\n"));
  if (begin == std::string::npos || end == std::string::npos || end <= begin) return "";
  return request.substr(begin + 1, end - begin - 1);
}

}  // namespace

PageServer::PageServer(std::map<std::string, PageScript> pages) : pages_(std::move(pages)) {
  listener_ = ListenOnLoopback(0, &port_, 64);
  if (listener_ == kNoSocket) throw std::runtime_error("test server cannot listen");
  acceptor_ = std::thread([this] { Accept(); });
}

PageServer::~PageServer() {
  stopping_ = true;
  // The acceptor must end first, because it alone appends to connections_.
  acceptor_.join();
  for (std::thread& connection : connections_) connection.join();
  CloseSocket(listener_);
}

std::vector<std::string> PageServer::Targets() {
  std::lock_guard<std::mutex> lock(mutex_);
  return targets_;
}

bool PageServer::WaitForRequests(size_t count, milliseconds deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  return request_arrived_.wait_for(lock, deadline, [&] { return targets_.size() >= count; });
}

void PageServer::Accept() {
  while (!stopping_) {
    // The short wait lets the loop notice stopping_ even when no client comes.
    if (!WaitReadable(listener_, milliseconds(20))) continue;
    const LoopbackSocket client = AcceptConnection(listener_);
    if (client == kNoSocket) continue;
    const int open = ++open_;
    // A failed exchange reloads most, so a higher peak stored by another thread is never lowered.
    for (int most = most_open_; open > most && !most_open_.compare_exchange_weak(most, open);) {
    }
    connections_.emplace_back([this, client] { Serve(client); });
  }
}

void PageServer::Serve(LoopbackSocket client) {
  const std::string target = TargetOf(ReceiveRequest(client));
  size_t earlier = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    targets_.push_back(target);
    // Counts from zero: with two first_tries, the third request sees 2 and gets the page's own
    // script.
    earlier = tries_[target]++;
  }
  request_arrived_.notify_all();
  const auto page = pages_.find(target);
  bool reset = false;
  if (page != pages_.end()) {
    const std::vector<PageScript>& first = page->second.first_tries;
    const PageScript& script = earlier < first.size() ? first[earlier] : page->second;
    for (const ScriptStep& step : script.steps) {
      SendSome(client, step.bytes);
      std::this_thread::sleep_for(step.pause_after);
    }
    // An endless script needs at least one step, as back() requires.
    while (script.endless && !stopping_ && SendSome(client, script.steps.back().bytes)) {
    }
    std::this_thread::sleep_for(script.stall_before_close);
    reset = script.reset;
  }
  // Counted closed before the socket is, so that a client's next connection
  // never finds this one still counted.
  --open_;
  if (reset) {
    ResetSocket(client);
  } else {
    CloseSocket(client);
  }
}

}  // namespace kelvara::testing
