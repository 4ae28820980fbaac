#ifndef KELVARA_APP_BUILD_DRIVER_H_
#define KELVARA_APP_BUILD_DRIVER_H_

#include <cstdint>
#include <functional>

#include "base/text.h"
#include "http/http_client.h"

namespace kelvara {

// "#" times 39: it opens each phase on the console.
extern const char16_t kSeparatorLine[];

// What the run asks of the person at the computer: the folder chooser and
// the pauses that leave the last lines time to be read. A test gives its
// own.
struct DriverHost {
  std::function<Text(TextView title, TextView path)> request_dir;
  std::function<void(int32_t milliseconds)> pause;
};

// The host's own folder chooser and pause.
DriverHost ConsoleDriverHost();

// The whole run, from the banner to the closing lines, fetching through
// `http`. Gives the exit status: 0 when the run did everything or the
// chooser was cancelled, 1 when a problem was reported on standard error.
int RunBuild(const DriverHost& host, HttpClient& http);

}  // namespace kelvara

#endif  // KELVARA_APP_BUILD_DRIVER_H_
