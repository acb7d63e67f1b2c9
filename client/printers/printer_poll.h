// The poll thread that asks for a new ENUM pass whenever the printers or their
// addresses change.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace pelorin {

// Process-wide state of the poll.
struct PrinterPollState {
  plat::Handle thread = nullptr;
  uint32_t intervalSeconds = 0;
  plat::Handle listEvent = nullptr;  // the event loop's, not closed here
  plat::Handle stopEvent = nullptr;
};

PrinterPollState& PrinterPoll();

// Starts the poll thread when none is recorded and the interval is not 0; gives
// the recorded thread or null. StopPrinterPoll closes the thread's handle.
plat::Handle StartPrinterPoll(uint32_t intervalSeconds, plat::Handle listEvent);
uint32_t PrinterPollThread(void* argument);
// Ends the poll thread, forgets it and destroys the inventory lock.
void StopPrinterPoll();

}  // namespace pelorin
