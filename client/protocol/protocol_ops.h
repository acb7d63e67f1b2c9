// What the protocol code needs from the rest of the program: the socket's receive
// and error, the event loop's wait, the clock, the MaxBlock and MessageTimeout
// settings and the GET ICON request.
// The program installs the system ones at its start (client/app); tests install
// scripted ones at run time instead.
#pragma once

#include <cstdint>

#include "platform/net.h"

namespace pelorin {

struct ProtocolOps {
  // plat::net::RecvNoWait and plat::net::LastError: a receive never waits, so
  // that the event loop serves the client's other events while a message is
  // incomplete.
  int (*recv)(plat::net::Socket socket, char* buffer, int length);
  int (*lastError)();
  // The event loop's wait for network readiness (WaitForEvents); -125 once the
  // time-out has run out.
  int (*waitForEvents)(plat::net::Socket socket, uint32_t timeoutMs);
  // plat::GetTickCount.
  uint64_t (*tickCount)();
  // The MaxBlock setting, read at every block.
  uint32_t (*maxBlock)();
  // The MessageTimeout setting in milliseconds (0 for no limit), read when a
  // message has to be waited for.
  uint64_t (*messageTimeoutMs)();
  // SendGetIcon.
  int (*sendGetIcon)(plat::net::Socket socket, const char16_t* driverName);
};

// The installed operations; every member is null until the program or a test
// installs them.
ProtocolOps& Ops();

}  // namespace pelorin
