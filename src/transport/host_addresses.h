#ifndef KELVARA_TRANSPORT_HOST_ADDRESSES_H_
#define KELVARA_TRANSPORT_HOST_ADDRESSES_H_

#include <map>
#include <mutex>

#include "base/text.h"
#include "transport/address_race.h"
#include "transport/host_address.h"
#include "transport/socket.h"

namespace kelvara {

// A run's address book: the addresses of each host it connects to, looked
// up once per run, and the address that answered last. Safe to use from
// several threads at once (the page fetcher's workers); the lookups and the
// connects run outside its lock, which guards only the book itself.
class HostAddresses {
 public:
  HostAddresses() = default;
  HostAddresses(const HostAddresses&) = delete;
  HostAddresses& operator=(const HostAddresses&) = delete;

  // The lookup of `host` for the run (ResolveHostAddresses; an IPv6
  // address may come in brackets): made the first time the host is asked
  // for, and kept, a name that does not resolve too. Two threads that ask
  // for the same new host at once may both look it up; the first answer
  // kept is the one every later call gets.
  HostLookup Lookup(TextView host);

  // Connects to `port` of `host`: the status of its lookup when it has no
  // address, otherwise the race over its addresses (ConnectRace, with
  // `timeouts`). The address that answered last is tried first, so that
  // while it answers the connect goes straight to it, the others joining
  // only after kAttemptDelay. When it stops answering the race goes on over
  // the full list, and its winner is remembered instead; a race that fails
  // forgets the host's address.
  RaceResult Connect(TextView host, int port, const SocketTimeouts& timeouts);

 private:
  struct Known {
    HostLookup lookup;
    HostAddress answered;  // none until a connect has been made
  };

  HostAddress Answered(TextView host);
  void Remember(TextView host, const HostAddress& answered);

  std::mutex mutex_;
  std::map<Text, Known, std::less<>> hosts_;
};

}  // namespace kelvara

#endif  // KELVARA_TRANSPORT_HOST_ADDRESSES_H_
