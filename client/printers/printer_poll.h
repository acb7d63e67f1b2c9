// The poll thread that asks for a new ENUM pass whenever the printers or their
// addresses change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "client/base/printer_records.h"
#include "platform/handle.h"

namespace pelorin {

// What makes a change of the list: the count, and the names and the port texts
// index by index, kept as one block of texts (name, zero, port, zero for each
// printer) rather than as the list itself, which the poll would hold for its
// whole life.
struct ListDigest {
  bool made = false;  // false when there was no memory for it
  uint32_t count = 0;
  size_t units = 0;
  std::unique_ptr<char16_t[]> texts;
};

// Process-wide state of the poll. It owns its thread and stop event; the list
// event is borrowed from the event loop.
struct PrinterPollState {
  plat::ScopedThread thread;
  uint32_t intervalSeconds = 0;
  plat::Event listEvent = nullptr;
  plat::ScopedEvent stopEvent;
  // What the first poll compares with, when the starter gave it.
  ListDigest first;
};

// Starts the poll thread when none is recorded and the interval is not 0; gives
// the recorded thread (the poll's, borrowed until StopPrinterPoll) or null. The
// first poll compares with current, a list just built, when given; else with
// the list the thread builds as it starts.
plat::Thread StartPrinterPoll(uint32_t intervalSeconds, plat::Event listEvent,
                              const PrinterList* current = nullptr);
// The thread function; its argument is the PrinterPollState it serves.
uint32_t PrinterPollThread(void* argument);
// Ends the poll thread and forgets it.
void StopPrinterPoll();

}  // namespace pelorin
