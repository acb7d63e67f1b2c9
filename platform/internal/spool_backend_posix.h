// Internal to the POSIX spooler: what the printer calls ask of a spooler, as one
// table of operations, the way a VFS puts file systems behind one table. The
// spool directory (spool_dir_backend_posix.cc) and CUPS
// (spool_cups_backend_posix.cc) each fill one; a spooler that is neither has
// one that finds nothing. Every operation that fails sets the last error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/internal/printer_entry_posix.h"
#include "platform/internal/spool_dir_posix.h"

namespace plat::spool {
struct PrinterObject;
}

namespace plat::spool::posix {

struct SpoolBackend {
  // Puts the printers in *printers in the spooler's order, none while it cannot
  // be reached, into the room its entries have where it can. dir is the spool
  // directory's, empty for the others.
  void (*list)(const std::string& dir, std::vector<PrinterEntry>* printers);
  // The printer of exactly that name, to open it.
  bool (*find)(const std::string& dir, const std::string& name, PrinterEntry* printer);
  // The open printer as it is now.
  bool (*reread)(PrinterObject* printer, PrinterEntry* now);
  // A notification of the open printer's changes, or kInvalidHandle.
  ChangeNotification (*notify)(PrinterObject* printer, uint32_t filter);
  // The "windows" "device" profile entry; false when there is none.
  bool (*defaultEntry)(const std::string& dir, std::string* entry);
  // Whether list assigns into the room of the entries it is given, so that a
  // thread keeps them for its next list; else they are freed after each call.
  bool listsIntoRoom;
};

extern const SpoolBackend kSpoolDirBackend;
extern const SpoolBackend kCupsBackend;

// The backend of the spooler of that kind.
const SpoolBackend& BackendOf(SpoolerKind kind);

}  // namespace plat::spool::posix
