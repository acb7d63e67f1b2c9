// Internal to the POSIX spooler: change notifications of a spool directory.
//
// One inotify instance per spool directory, watching the directory and its
// printers directory, is shared by every notification on it (the system allows
// few instances per user, and hundreds of printers may be watched), with one
// reader thread that signals them all. Each notification is its own eventfd,
// signalled from the first change after its creation or re-arming until it is
// re-armed; a wait does not reset it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handle.h"

namespace plat::spool::posix {

// A notification of changes below dir, or kInvalidHandle (last error set).
ChangeNotification NewSpoolNotification(const std::string& dir, uint32_t filter);

// Re-arms it; *changeBits gets its filter when it had been signalled, else 0.
// False for a handle that is not a spool notification.
bool RearmSpoolNotification(ChangeNotification notification, uint32_t* changeBits);

// Closes it; false for a handle that is not a spool notification.
bool CloseSpoolNotification(ChangeNotification notification);

}  // namespace plat::spool::posix
