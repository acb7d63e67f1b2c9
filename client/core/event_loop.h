// The connection's serving loop and the one wait over the slots of the wait set.
#pragma once

#include <cstdint>

#include "platform/net.h"

namespace pelorin {

// With a socket (the time-out is then infinite): 1 data to read, 0 closed or
// stopped, a negative code on failure. With kInvalidSocket: 0 when a local event
// ended the wait, -125 time-out, -120/-121/-124 failed wait, -127 the socket event
// of the last connection still set.
int WaitForEvents(plat::net::Socket socket, uint32_t timeoutMs);

}  // namespace pelorin
