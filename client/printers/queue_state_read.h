// A watched printer on the spooler's side: opening it with its change handle,
// and reading its queue state into what the watch table compares.
#pragma once

#include <cstdint>

#include "client/printers/watch_table.h"
#include "platform/handle.h"
#include "platform/spooler.h"

namespace pelorin {

// The open printer and its change handle, as the platform family makes them
// (a change notification on the NT family, a printer event on the 9x family);
// false, with nothing left open, when either cannot be made.
bool OpenPrinterWatch(const char16_t* printerName, plat::spool::ScopedPrinter* printer,
                      plat::spool::ScopedChangeNotification* change,
                      plat::ScopedEvent* printerEvent);

// The queue state of the printer's level-2 record; idle when it cannot be read.
int32_t EvaluatePrinterState(plat::spool::PrinterHandle printer);
// Re-arms the notification (NT family) and re-reads the state; true when it changed.
bool CheckSpoolerChange(WatchEntry* entry);
// After the entry's change handle woke the watcher: the state again, from the
// spooler (NT family) or the job events (9x family); true when it changed.
bool ReReadEntry(WatchEntry* entry);

// A named auto-reset event, not set, with the open security attributes; opened
// when it exists. Null when the name cannot be converted or the call fails.
plat::Event CreateOpenEvent(const char16_t* name);

}  // namespace pelorin
