#include "client/printers/queue_state_read.h"

#include <memory>

#include "client/base/allocation.h"
#include "client/base/ansi_conversion.h"
#include "client/printers/inventory.h"
#include "client/printers/job_events.h"
#include "platform/event.h"

namespace pelorin {
namespace {

namespace spool = plat::spool;

spool::ScopedPrinter OpenPrinterByName(const char16_t* name) {
  spool::PrinterHandle printer = nullptr;
  if (IsNtPlatform()) {
    spool::OpenPrinterWide(name, &printer);
  } else if (std::unique_ptr<char[]> ansi = WideToAnsi(name)) {
    spool::OpenPrinterAnsi(ansi.get(), &printer);
  }
  return spool::ScopedPrinter(printer);
}

}  // namespace

bool OpenPrinterWatch(const char16_t* printerName, spool::ScopedPrinter* printer,
                      spool::ScopedChangeNotification* change, plat::ScopedEvent* printerEvent) {
  *printer = OpenPrinterByName(printerName);
  if (!*printer) return false;
  bool made;
  if (IsNtPlatform()) {
    change->reset(spool::FirstChangeNotification(printer->get(), spool::PRINTER_CHANGE_ALL));
    made = static_cast<bool>(*change);
  } else {
    printerEvent->reset(CreateOpenEvent(printerName));
    made = static_cast<bool>(*printerEvent);
  }
  if (!made) printer->reset();
  return made;
}

int32_t EvaluatePrinterState(spool::PrinterHandle printer) {
  // Most records fit here, so one call reads them; a larger one is read again
  // into a buffer of its size.
  alignas(spool::PrinterInfo2A) unsigned char first[1024];
  uint32_t needed = 0;
  const unsigned char* record = first;
  std::unique_ptr<unsigned char[]> buffer;
  if (!spool::GetPrinterAnsi(printer, 2, first, sizeof first, &needed)) {
    if (plat::GetLastError() != plat::kErrorInsufficientBuffer || needed == 0) return kQueueIdle;
    buffer.reset(NewArray<unsigned char>(needed));
    if (!buffer || !spool::GetPrinterAnsi(printer, 2, buffer.get(), needed, &needed)) {
      return kQueueIdle;
    }
    record = buffer.get();
  }
  const auto* info = reinterpret_cast<const spool::PrinterInfo2A*>(record);
  if ((info->Status & spool::PRINTER_STATUS_PRINTING) != 0) return kQueuePrinting;
  if ((info->Status & spool::PRINTER_STATUS_PAUSED) != 0) return kQueuePaused;
  return info->cJobs != 0 ? kQueuePrinting : kQueueIdle;
}

bool CheckSpoolerChange(WatchEntry* entry) {
  if (IsNtPlatform()) {
    uint32_t bits = 0;
    spool::NextChangeNotification(entry->change.get(), &bits);
  }
  int32_t before = entry->state.load();
  plat::SetLastError(0);
  int32_t now = EvaluatePrinterState(entry->printer.get());
  // A printer deleted from the spooler did not become idle: it leaves with the
  // next ENUM pass, and its last state stands until then.
  if (plat::GetLastError() == plat::kErrorInvalidPrinterName) return false;
  entry->state.store(now);
  return now != before;
}

bool ReReadEntry(WatchEntry* entry) {
  return IsNtPlatform() ? CheckSpoolerChange(entry) : ApplyJobEvents(entry);
}

plat::Event CreateOpenEvent(const char16_t* name) {
  std::unique_ptr<char[]> ansi = WideToAnsi(name);
  if (!ansi) return nullptr;
  return plat::NewEvent(ansi.get(), false, plat::OpenSecurityAttributes());
}

}  // namespace pelorin
