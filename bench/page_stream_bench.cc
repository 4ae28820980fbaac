// Reading a 1 MB page over loopback: the page stream's ReadLine until Eof,
// and the page fetch that the walk uses, against a plain loop of large recv
// calls on the same response.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "http/http_client.h"
#include "http/http_stream_factory.h"
#include "io/stream_factory.h"

namespace kelvara {
namespace {

// Answers every connection with the same response, reading nothing first.
class PageServer {
 public:
  // The port stays zero in the zeroed address, so the kernel picks a free one and getsockname
  // reads it back. The thread starts last, once the listener and port are set; a client that
  // connects before the first accept waits in the listen queue.
  explicit PageServer(std::string response) : response_(std::move(response)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    listen(listener_, 16);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PageServer() {
    stop_ = true;
    // The thread may be blocked in accept, where it cannot see stop_; on Linux, shutting the
    // listener down makes that accept fail and Serve return. The descriptor is closed only after
    // the join, so the thread never calls accept on a closed or reused number.
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  int port() const { return port_; }

 private:
  void Serve() {
    while (!stop_) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      for (size_t sent = 0; sent < response_.size();) {
        // A send may take only part of a page this large, so the loop goes on from what was sent.
        // MSG_NOSIGNAL turns a client that left early into an error return, where a SIGPIPE would
        // end the whole benchmark.
        const ssize_t n =
            send(client, response_.data() + sent, response_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      // The response carries no Content-Length, so this close is what tells the client that the
      // page has ended.
      close(client);
    }
  }

  std::string response_;
  int listener_;
  int port_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string MegabytePage() {
  std::string response = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
  // The headers count toward the size, and the last row may carry it past 1 MiB by less than one
  // row.
  while (response.size() < (1 << 20)) {
    response +=
        "<tr><td class=\"mw-line\"><a href=\"/wiki/index.php?title=EntityMove\">"
        "EntityMove</a> moves an entity by x, y and z.</td></tr>\r\n";
  }
  return response;
}

void BM_PageStream(benchmark::State& state) {
  const std::string response = MegabytePage();
  PageServer server(response);
  HttpClient::Options options;
  options.port = server.port();
  HttpClient http(options);
  THTTPStreamFactory handler(http);
  for (auto _ : state) {
    auto page = OpenResourceForReading(u"http::127.0.0.1/");
    size_t characters = 0;
    do {
      // A line is read before Eof is first asked, and the summed lengths give the optimizer a
      // result it must keep.
      characters += page->ReadLine().size();
    } while (!page->Eof());
    benchmark::DoNotOptimize(characters);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(response.size()));
}
BENCHMARK(BM_PageStream)->Unit(benchmark::kMillisecond);

void BM_PageFetch(benchmark::State& state) {
  const std::string response = MegabytePage();
  PageServer server(response);
  HttpClient::Options options;
  options.port = server.port();
  HttpClient http(options);
  for (auto _ : state) {
    benchmark::DoNotOptimize(http.Fetch(u"127.0.0.1/").text.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(response.size()));
}
BENCHMARK(BM_PageFetch)->Unit(benchmark::kMillisecond);

void BM_RecvLoop(benchmark::State& state) {
  const std::string response = MegabytePage();
  PageServer server(response);
  // One buffer serves all iterations, so its allocation and zeroing stay out of the timing.
  std::string buffer(64 * 1024, '\0');
  for (auto _ : state) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    size_t received = 0;
    // Zero means that the server closed, the normal end; an error is negative and ends the loop
    // too.
    for (ssize_t n; (n = recv(fd, buffer.data(), buffer.size(), 0)) > 0;) {
      received += static_cast<size_t>(n);
    }
    close(fd);
    benchmark::DoNotOptimize(received);
  }
  // The rate counts the whole response, headers included, as in the other two benchmarks, so the
  // three can be compared.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(response.size()));
}
BENCHMARK(BM_RecvLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvara
