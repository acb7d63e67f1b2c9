// The signals that ask a program to stop (SIGTERM from the service manager,
// SIGINT, SIGHUP), turned into an event that its wait serves like any other.
#pragma once

#include "platform/handle.h"

namespace plat {

// From now on SIGTERM, SIGINT and SIGHUP set the event instead of ending the
// process; a later call names another event. The event must stay open while it
// is named (for the life of the process). True on success. Windows has no such signals (a program
// is stopped through its windows' messages there): nothing is done, and the result is true.
bool SetEventOnStopSignals(Event event);

}  // namespace plat
