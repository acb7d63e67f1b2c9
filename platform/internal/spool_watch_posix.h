// Internal to the POSIX spooler: change notifications of a spool directory.
//
// One inotify instance per spool directory, watching the directory and its
// printers directory, is shared by every notification on it (the system allows
// few instances per user, and hundreds of printers may be watched), with one
// reader thread that signals them all (platform/internal/change_notice_posix.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/handle.h"

namespace plat::spool::posix {

// A notification of changes below dir, or kInvalidHandle (last error set).
ChangeNotification NewSpoolNotification(const std::string& dir, uint32_t filter);

}  // namespace plat::spool::posix
