// The poll thread that asks for a new ENUM pass whenever the printers or their
// addresses change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/base/printer_records.h"
#include "platform/handle.h"

namespace pelorin {

// What makes a change of the list: the count, and the names and the port texts
// index by index. The poll holds it for its whole life, so it keeps no texts:
// only their number of units and two independent hashes over them (name, zero,
// port, zero for each printer).
struct ListDigest {
  bool made = false;  // false when none was taken
  uint32_t count = 0;
  size_t units = 0;
  uint64_t fnv = 0;
  uint64_t mix = 0;
};

// The digest of a list; a null list counts as empty.
ListDigest DigestOf(const PrinterList* list);
// True when the lists differ, or when either digest was not taken.
bool DigestsDiffer(const ListDigest& before, const ListDigest& now);

// Process-wide state of the poll. It owns its thread and stop event; the list
// event is borrowed from the event loop.
struct PrinterPollState {
  plat::ScopedThread thread;
  uint32_t intervalSeconds = 0;
  // The wait between polls: the interval, or the shorter EnumPollMs tests set.
  uint32_t intervalMs = 0;
  plat::Event listEvent = nullptr;
  plat::ScopedEvent stopEvent;
  // What the first poll compares with, when the starter gave it.
  ListDigest first;
  // The poll thread's: the digest of the spooler's own list when the port
  // lookups were last made (not made when they are due), when that was, and how
  // long they hold for a list that did not change.
  ListDigest spooler;
  uint64_t lookedUpAt = 0;
  uint32_t lookupMs = 0;
};

// Starts the poll thread when none is recorded and the interval is not 0; gives
// the recorded thread (the poll's, borrowed until StopPrinterPoll) or null. The
// first poll compares with current, a list just built, when given; else with
// the list the thread builds as it starts.
plat::Thread StartPrinterPoll(uint32_t intervalSeconds, plat::Event listEvent,
                              const PrinterList* current = nullptr);
// The thread function; its argument is the PrinterPollState it serves.
uint32_t PrinterPollThread(void* argument);
// Tests: how many polls have begun, how many are done (their change told), and
// how many made the port lookups (the thread's first list included).
void PrinterPollCountsForTesting(uint32_t* started, uint32_t* done, uint32_t* lookups = nullptr);
// Ends the poll thread and forgets it.
void StopPrinterPoll();

}  // namespace pelorin
