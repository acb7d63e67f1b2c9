#include "platform/internal/spool_backend_posix.h"

#include "platform/spooler.h"

namespace plat::spool::posix {
namespace {

void ListNone(const std::string&, std::vector<PrinterEntry>* printers) {
  printers->clear();
}

bool FindNone(const std::string&, const std::string&, PrinterEntry*) {
  SetLastError(kErrorInvalidPrinterName);
  return false;
}

// No printer of this spooler is ever open.
bool RereadNone(PrinterObject*, PrinterEntry*) {
  SetLastError(kErrorInvalidHandle);
  return false;
}

ChangeNotification NotifyNone(PrinterObject*, uint32_t) {
  SetLastError(kErrorInvalidHandle);
  return kInvalidHandle<ChangeNotification>;
}

bool NoDefaultEntry(const std::string&, std::string*) {
  return false;
}

const SpoolBackend kNoBackend = {ListNone, FindNone, RereadNone, NotifyNone, NoDefaultEntry, false};

// In the order of SpoolerKind.
const SpoolBackend* const kBackends[] = {&kNoBackend, &kSpoolDirBackend, &kCupsBackend};
static_assert(static_cast<int>(SpoolerKind::kNone) == 0 &&
              static_cast<int>(SpoolerKind::kDirectory) == 1 &&
              static_cast<int>(SpoolerKind::kCups) == 2);

}  // namespace

const SpoolBackend& BackendOf(SpoolerKind kind) {
  return *kBackends[static_cast<size_t>(kind)];
}

}  // namespace plat::spool::posix
