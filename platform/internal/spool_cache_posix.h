// Internal to the POSIX spooler: the printer files of a spool directory as last
// read. An entry is used only while the directory's watch has seen no change of
// its file since it was read, so a file is read again only after it changed;
// where the watch cannot see every change (no watch, a file system whose
// changes may come from other machines, a file that is a link) every lookup
// reads. The directory used last stays watched between calls, so the passes of
// a connection share their reads.
#pragma once

#include <string>
#include <vector>

#include "platform/internal/spool_dir_posix.h"

namespace plat::spool::posix {

// The printers of dir in spooler order (as ReadPrinters).
std::vector<PrinterEntry> CachedPrinters(const std::string& dir);

// The printer file dir/printers/fileName (as ReadPrinterFile).
bool CachedPrinterFile(const std::string& dir, const std::string& fileName, PrinterEntry* printer);

}  // namespace plat::spool::posix
