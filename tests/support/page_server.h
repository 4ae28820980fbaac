#ifndef KELVARA_TESTS_SUPPORT_PAGE_SERVER_H_
#define KELVARA_TESTS_SUPPORT_PAGE_SERVER_H_

// A TCP server on 127.0.0.1 for tests that serves many connections at once:
// each reads a request up to its blank line and answers with the script
// given for the request's target (byte chunks with pauses between them,
// then a stall before closing), or with `endless` bytes sent until the
// client goes away; a target can answer its first requests differently. It records the targets
// asked for and the most connections it had open at once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"
#include "support/script_server.h"

namespace kelvara::testing {

struct PageScript {
  std::vector<ScriptStep> steps;
  std::chrono::milliseconds stall_before_close{0};
  bool endless = false;  // after the steps, send their last chunk forever
  bool reset = false;    // end with a reset instead of the normal close
  // The answers to the first requests for the target, one each, before
  // this script answers the rest.
  std::vector<PageScript> first_tries = {};
};

// A script that answers with `response` at once, then closes.
inline PageScript Answer(std::string response) { return {{{std::move(response)}}}; }

class PageServer {
 public:
  explicit PageServer(std::map<std::string, PageScript> pages);
  ~PageServer();

  int port() const { return port_; }
  // The targets asked for so far, in the order their requests arrived.
  std::vector<std::string> Targets();
  // Waits until `count` requests have arrived, or `deadline` has passed;
  // whether they arrived.
  bool WaitForRequests(size_t count, std::chrono::milliseconds deadline);
  int MostConnectionsAtOnce() const { return most_open_; }

 private:
  void Accept();
  void Serve(LoopbackSocket client);

  std::map<std::string, PageScript> pages_;
  std::map<std::string, size_t> tries_;  // requests seen per target
  LoopbackSocket listener_ = kNoSocket;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> open_{0};
  std::atomic<int> most_open_{0};
  std::mutex mutex_;
  std::condition_variable request_arrived_;
  std::vector<std::string> targets_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_PAGE_SERVER_H_
