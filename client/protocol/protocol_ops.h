// What the protocol code needs from the rest of the program: the socket's receive
// and error, the event loop's wait, the MaxBlock setting and the GET ICON request.
// The program uses the system ones; tests put scripted ones in their place.
#pragma once

#include <cstdint>

#include "platform/net.h"

namespace pelorin {

struct ProtocolOps {
  // plat::net::Recv and plat::net::LastError.
  int (*recv)(plat::net::Socket socket, char* buffer, int length);
  int (*lastError)();
  // The event loop's wait for network readiness (WaitForEvents).
  int (*waitForEvents)(plat::net::Socket socket, uint32_t timeoutMs);
  // The MaxBlock setting, read at every block.
  uint32_t (*maxBlock)();
  // SendGetIcon.
  int (*sendGetIcon)(plat::net::Socket socket, const char16_t* driverName);
};

ProtocolOps& Ops();
// The operations over the socket layer, the event loop, the settings and the
// senders; defined in its own file, so a test binary can link without them.
ProtocolOps SystemProtocolOps();
// Back to SystemProtocolOps().
void ResetProtocolOps();

}  // namespace pelorin
