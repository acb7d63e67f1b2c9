// Internal to the POSIX spooler: the printer subscription that tells the CUPS
// watch of changes. Its events are pushed to CUPS's D-Bus notifier (recipient
// dbus://) or pulled with Get-Notifications (ippget).
#pragma once

#include <cups/cups.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat::spool::cups {

struct Subscription {
  int id = 0;  // 0: none
  bool pushed = false;
  int leaseSeconds = 0;  // as granted; 0 never ends
  int nextSequence = 1;  // pulled: the first event not yet seen
};

enum class Reply { kDone, kGone, kRefused, kUnreachable };

// A subscription to the changes of every queue, for at most leaseSeconds.
Reply CreateSubscription(http_t* http, bool push, int leaseSeconds, Subscription* subscription);
// Renewal fails with kGone once the scheduler no longer holds it.
Reply RenewSubscription(http_t* http, int leaseSeconds, Subscription* subscription);
Reply CancelSubscription(http_t* http, const Subscription& subscription);

// An event as the watch takes it.
struct QueueEvent {
  std::string printer;       // "" for an event that names none
  bool listChanged = false;  // a queue added or deleted
};

// The events since the last pull.
Reply PullEvents(http_t* http, Subscription* subscription, std::vector<QueueEvent>* events);

}  // namespace plat::spool::cups
