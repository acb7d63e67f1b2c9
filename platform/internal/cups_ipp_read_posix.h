// Internal to the POSIX spooler: the scheduler's answer to a queue request read
// straight from its bytes, into the room a QueueList's entries already have, so
// that an unchanged list is read without an allocation per queue or attribute.
#pragma once

#include <string_view>

#include "platform/internal/cups_client_posix.h"

namespace plat::spool::cups {

// The status code of an IPP response, or -1 when the bytes are too short for one.
int ResponseStatus(std::string_view response);

// Reads the printer groups of an IPP response into *list as FetchQueueList gives
// them: in their order, classes and groups without a name left out, only the
// first value of an attribute taken. False when the bytes are truncated or
// malformed; *list is then as it was.
bool ReadQueueResponse(std::string_view response, QueueList* list);

}  // namespace plat::spool::cups
