// Internal to the POSIX spooler: change notifications of the printers of a
// spool directory (platform/internal/change_notice_posix.h), fed by the
// directory's watch (platform/internal/spool_state_posix.h).
//
// A change of one printer file signals the notifications of the printers it
// held before and holds now; a change of the default entry, of the printers
// directory or of the directory itself, and changes the system could not name,
// signal every notification of the directory.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handle.h"

namespace plat::spool::posix {

// A notification of changes of the printer named printerName below dir, or
// kInvalidHandle (last error set).
ChangeNotification NewSpoolNotification(const std::string& dir, const std::string& printerName,
                                        uint32_t filter);

}  // namespace plat::spool::posix
