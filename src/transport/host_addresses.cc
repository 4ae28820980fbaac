/*
 * Connect takes a copy of the host's kept lookup, moves the address that answered last to the
 * front, runs the race and records its outcome for the next call. The mutex is held only around
 * each look at the map, never across the resolver or the race.
 */
#include "transport/host_addresses.h"

#include <algorithm>
#include <vector>

namespace kelvara {
HostLookup HostAddresses::Lookup(TextView host) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto known = hosts_.find(host);
    if (known != hosts_.end()) return known->second.lookup;
  }
  // Looked up outside the lock: the resolver may take seconds, and other
  // hosts' connects must not wait for it.
  HostLookup lookup = ResolveHostAddresses(WithoutBrackets(host));
  std::lock_guard<std::mutex> lock(mutex_);
  // If another thread stored this host meanwhile, try_emplace leaves that entry alone and this
  // lookup is dropped.
  return hosts_.try_emplace(Text(host), Known{std::move(lookup), HostAddress()})
      .first->second.lookup;
}

RaceResult HostAddresses::Connect(TextView host, int port, const SocketTimeouts& timeouts) {
  HostLookup lookup = Lookup(host);
  if (!lookup.status.ok()) return RaceResult{lookup.status, nullptr, HostAddress()};
  std::vector<HostAddress>& addresses = lookup.addresses;
  const auto answered = std::find(addresses.begin(), addresses.end(), Answered(host));
  // Only this copy is reordered, the rest keeping the resolver's order: A, B, C with B remembered
  // becomes B, A, C.
  if (answered != addresses.end()) std::rotate(addresses.begin(), answered, answered + 1);
  RaceResult result = ConnectRace(addresses, port, timeouts);
  Remember(host, result.status.ok() ? result.address : HostAddress());
  return result;
}

HostAddress HostAddresses::Answered(TextView host) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto known = hosts_.find(host);
  return known != hosts_.end() ? known->second.answered : HostAddress();
}

void HostAddresses::Remember(TextView host, const HostAddress& answered) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto known = hosts_.find(host);
  // Connect's Lookup has already made the entry, so nothing is inserted here.
  if (known != hosts_.end()) known->second.answered = answered;
}

}  // namespace kelvara
