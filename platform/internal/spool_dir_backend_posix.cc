// The spool directory behind the spooler's printer calls, read through its cache.
#include <utility>

#include "platform/internal/spool_backend_posix.h"
#include "platform/internal/spool_cache_posix.h"
#include "platform/internal/spool_printer_posix.h"
#include "platform/internal/spool_watch_posix.h"
#include "platform/spooler.h"

namespace plat::spool::posix {
namespace {

constexpr uint32_t kErrorNotSupported = 50;

// The printer of that name: its own file NAME.printer when that holds it (so a
// lookup need not read every printer of a large spooler), else the first file in
// spooler order that does. Printer names are unique, as in any spooler.
bool FindPrinter(const std::string& dir, const std::string& name, PrinterEntry* file) {
  bool plainFileName = !name.empty() && name != "." && name != ".." &&
                       name.find_first_of(std::string("/\0", 2)) == std::string::npos;
  if (plainFileName && CachedPrinterFile(dir, PrinterFileName(name), file) && file->name == name) {
    return true;
  }
  for (PrinterEntry& candidate : CachedPrinters(dir)) {
    if (candidate.name != name) continue;
    *file = std::move(candidate);
    return true;
  }
  SetLastError(kErrorInvalidPrinterName);
  return false;
}

// Where it was last found, else wherever a file with its name is now.
bool RereadPrinter(PrinterObject* printer, PrinterEntry* file) {
  std::string name = printer->Name();
  const std::string& dir = *printer->dir;
  std::string last = LastFileOf(*printer);
  if (CachedPrinterFile(dir, last, file) && file->name == name) return true;
  if (!FindPrinter(dir, name, file)) return false;
  std::string now = FileNameOf(file->path);
  if (now != last) Moved(printer, std::move(now));
  return true;
}

ChangeNotification NotifyPrinter(PrinterObject* printer, uint32_t filter) {
  PrinterEntry file;
  if (!RereadPrinter(printer, &file)) return kInvalidHandle<ChangeNotification>;
  if (file.notifyFails) {
    SetLastError(kErrorNotSupported);
    return kInvalidHandle<ChangeNotification>;
  }
  return NewSpoolNotification(*printer->dir, printer->Name(), filter);
}

void ListPrinters(const std::string& dir, std::vector<PrinterEntry>* printers) {
  *printers = CachedPrinters(dir);
}

}  // namespace

const SpoolBackend kSpoolDirBackend = {ListPrinters,  FindPrinter,      RereadPrinter,
                                       NotifyPrinter, ReadDefaultEntry, false};

}  // namespace plat::spool::posix
