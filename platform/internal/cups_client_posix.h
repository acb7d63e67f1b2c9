// Internal to the POSIX spooler: requests to the CUPS scheduler that libcups
// chooses for every client (CUPS_SERVER, client.conf, the local socket). Each
// call opens a connection of its own, so no connection is shared between threads
// or outlives a scheduler restart.
#pragma once

#include <cups/cups.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internal/printer_entry_posix.h"

namespace plat::spool::cups {

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

// A connection to the scheduler, or null when it cannot be reached. A request
// over it gives up on a scheduler that does not answer.
Connection Connect();

// Sends the request (which it frees) and gives the response, or null when no
// response came. Keeps a broken connection from raising SIGPIPE.
ipp_t* DoRequest(http_t* http, ipp_t* request);

// A request of the operation with the attributes every request carries and the
// scheduler's URI, or the queue's when a name is given.
ipp_t* NewRequest(ipp_op_t operation, const std::string& queue = std::string());

// The queues of one CUPS-Get-Printers, in the scheduler's order: name, driver
// (printer-make-and-model), port name (device-uri), the shared attribute, the
// paused and printing status bits and the job count. Classes are left out: they
// are groups of queues, not devices.
struct QueueList {
  std::vector<posix::PrinterEntry> queues;
  int schedulerDefault = -1;  // the scheduler's default destination, -1 for none
  // Room for the scheduler's answer, kept from one fetch to the next.
  std::string response;
};

// Fetches the list into *list over a connection of its own, reusing the room
// its entries have; false when the scheduler cannot be reached (the list then
// as it was).
bool FetchQueueList(QueueList* list);

// Fetches the one queue of that name with Get-Printer-Attributes into *one (its
// only entry, schedulerDefault 0 when it is the default); false when it is not
// there, or not a queue, or no answer came.
bool FetchQueue(http_t* http, const std::string& name, QueueList* one);

// The user's default destination (LPDEST, PRINTER) when it is one of the
// queues, else the scheduler's; -1 for none. Asks nothing of the scheduler.
int DefaultIndex(const QueueList& list);

// Queue names are one name whatever the case of their ASCII letters.
bool SameQueueName(std::string_view a, std::string_view b);

}  // namespace plat::spool::cups
