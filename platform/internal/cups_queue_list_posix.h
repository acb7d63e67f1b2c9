// Internal to the POSIX spooler: the scheduler's queues, fetched with one
// CUPS-Get-Printers and shared by the calls that need them.
//
// A list asks the scheduler each time, but for a list that follows the same
// thread's list within a second: the pass that lists the queues and then
// watches them takes one answer. A lookup (the default destination,
// opening a queue, reading its state) takes the list last fetched while the CUPS
// watch holds its subscription and every event since the list was asked for has
// been taken into it. Without the watch, the default lookup and the openings
// that follow a list on the same thread within a second take that list: they
// are one pass over what it said; a read of a queue's state asks again. The watch
// asks for the list again when its subscription comes to hold, since what
// changed before went unseen, and an event about one queue asks again for that
// queue only.
#pragma once

#include <cups/cups.h>

#include <string>
#include <vector>

#include "platform/internal/printer_entry_posix.h"

namespace plat::spool::cups {

// The queues with the default one marked, copied into the room the entries of
// *queues have, so that a caller who keeps them allocates nothing for an
// unchanged list; false when the scheduler cannot be reached.
bool ListedQueues(std::vector<posix::PrinterEntry>* queues);

// The profile entry of the default destination, "NAME,winspool,DEVICE-URI";
// false when there is none or the scheduler cannot be reached.
bool DefaultQueueEntry(std::string* entry);

enum class Lookup { kFound, kMissing, kUnreachable };
// The queue of exactly that name, without the default bit; pass for a lookup
// that belongs to the pass of this thread's last list.
Lookup QueueNamed(const std::string& name, bool pass, posix::PrinterEntry* queue);

// From the watch's thread. The subscription no longer holds: the list is no
// longer vouched for.
void NoteWatchLost();
// The subscription holds from now on: the list is asked for again.
void NoteWatchHolds();
// An event about the queue named printer: its entry is asked for again over
// the watch's connection http, or the whole list when the event names none or
// the list itself changed (a queue added or deleted).
void NoteQueueEvent(http_t* http, const std::string& printer, bool listChanged);

}  // namespace plat::spool::cups
