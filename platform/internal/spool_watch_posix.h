// Internal to the POSIX spooler: change notifications of the printers of a
// spool directory.
//
// The notifications of one directory are flags in one readiness group
// (platform/internal/ready_group_posix.h) fed by the directory's watch
// (platform/internal/spool_state_posix.h), so they take no descriptor each. A change of
// one printer file signals the notifications of the printers it held before
// and holds now; a change of the default entry, of the printers directory or
// of the directory itself, and changes the system could not name, signal every
// notification of the directory. A notification stays signalled from the first
// such change after its creation or re-arming until it is re-armed; a wait does
// not reset it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handle.h"

namespace plat::spool::posix {

// A notification of changes of the printer named printerName below dir, or
// kInvalidHandle (last error set).
ChangeNotification NewSpoolNotification(const std::string& dir, const std::string& printerName,
                                        uint32_t filter);

// Re-arms it; *changeBits gets its filter when it had been signalled, else 0.
// False for a handle that is not a spool notification.
bool RearmSpoolNotification(ChangeNotification notification, uint32_t* changeBits);

// Closes it; false for a handle that is not a spool notification.
bool CloseSpoolNotification(ChangeNotification notification);

}  // namespace plat::spool::posix
