// CUPS behind the spooler's printer calls, over the shared queue list.
#include "platform/internal/cups_queue_list_posix.h"
#include "platform/internal/cups_watch_posix.h"
#include "platform/internal/spool_backend_posix.h"
#include "platform/internal/spool_printer_posix.h"
#include "platform/spooler.h"

namespace plat::spool::posix {
namespace {

void ListQueues(const std::string&, std::vector<PrinterEntry>* queues) {
  if (!cups::ListedQueues(queues)) queues->clear();
}

// The queue of that name, with the error of a queue that is not there or a
// scheduler that cannot be reached.
bool ReadQueue(const std::string& name, bool pass, PrinterEntry* queue) {
  switch (cups::QueueNamed(name, pass, queue)) {
    case cups::Lookup::kFound:
      return true;
    case cups::Lookup::kMissing:
      SetLastError(kErrorInvalidPrinterName);
      return false;
    case cups::Lookup::kUnreachable:
      break;
  }
  SetLastError(kErrorRpcServerUnavailable);
  return false;
}

bool FindQueue(const std::string&, const std::string& name, PrinterEntry* queue) {
  return ReadQueue(name, true, queue);
}

bool RereadQueue(PrinterObject* printer, PrinterEntry* queue) {
  return ReadQueue(printer->Name(), false, queue);
}

ChangeNotification NotifyQueue(PrinterObject* printer, uint32_t filter) {
  return cups::NewQueueNotification(printer->Name(), filter);
}

bool DefaultEntry(const std::string&, std::string* entry) {
  return cups::DefaultQueueEntry(entry);
}

}  // namespace

const SpoolBackend kCupsBackend = {ListQueues,  FindQueue,    RereadQueue,
                                   NotifyQueue, DefaultEntry, true};

}  // namespace plat::spool::posix
