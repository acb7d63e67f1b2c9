// Internal to the POSIX spooler: change notifications of CUPS queues.
//
// While any notification is open, one thread keeps one printer subscription on
// the scheduler for all of them. Its events are pushed through CUPS's D-Bus
// notifier where there is a system bus and the scheduler has the notifier, else
// pulled every PELORIN_CUPS_PULL_MS milliseconds (1000 unless set). An event sets
// the notifications of the printer it names, an event that names none sets them
// all. The subscription is renewed before its lease ends, made again when the
// scheduler drops it or restarts, and cancelled with the last notification. A
// scheduler that cannot be reached sets every notification once, and again
// when it is back, so watchers re-read what it says now.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handle.h"

namespace plat::spool::cups {

// A notification of changes of the queue named printer (UTF-8), or
// kInvalidHandle (last error set).
ChangeNotification NewQueueNotification(const std::string& printer, uint32_t filter);

}  // namespace plat::spool::cups
