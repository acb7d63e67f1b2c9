// Internal to the POSIX spooler: the scheduler's queues, fetched with one
// CUPS-Get-Printers and shared by the calls that need them.
//
// A list asks the scheduler each time; the default lookup that follows it on
// the same thread within a second takes the same answer. A lookup of one queue
// (opening it, reading its state) takes the list last fetched while the CUPS
// watch holds its subscription and has seen no event since that list was asked
// for: every later change comes as an event, which makes the next lookup ask
// again before any notification is set. Without the watch, each lookup asks.
#pragma once

#include <string>
#include <vector>

#include "platform/internal/printer_entry_posix.h"

namespace plat::spool::cups {

// The queues with the default one marked; false when the scheduler cannot be
// reached.
bool ListedQueues(std::vector<posix::PrinterEntry>* queues);

// The profile entry of the default destination, "NAME,winspool,DEVICE-URI";
// false when there is none or the scheduler cannot be reached.
bool DefaultQueueEntry(std::string* entry);

enum class Lookup { kFound, kMissing, kUnreachable };
// The queue of exactly that name, without the default bit.
Lookup QueueNamed(const std::string& name, posix::PrinterEntry* queue);

// From the watch's thread: whether its subscription holds, and that an event
// came. Both make the shared list be asked for again.
void NoteWatchHolds(bool holds);
void NoteQueueEvent();

}  // namespace plat::spool::cups
