// The poll thread that asks for a new ENUM pass whenever the printers or their
// addresses change.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace pelorin {

// Process-wide state of the poll. It owns its thread and stop event; the list
// event is borrowed from the event loop.
struct PrinterPollState {
  plat::ScopedThread thread;
  uint32_t intervalSeconds = 0;
  plat::Event listEvent = nullptr;
  plat::ScopedEvent stopEvent;
};

// Starts the poll thread when none is recorded and the interval is not 0; gives
// the recorded thread (the poll's, borrowed until StopPrinterPoll) or null.
plat::Thread StartPrinterPoll(uint32_t intervalSeconds, plat::Event listEvent);
// The thread function; its argument is the PrinterPollState it serves.
uint32_t PrinterPollThread(void* argument);
// Ends the poll thread and forgets it.
void StopPrinterPoll();

}  // namespace pelorin
