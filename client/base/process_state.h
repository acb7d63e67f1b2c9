// The process-wide flags of the client, read and changed on the connection thread.
#pragma once

#include <cstdint>

namespace pelorin {

struct ClientState {
  // Set once to end the client; every loop tests it. Never cleared.
  int32_t stopRequested = 0;
  // The command line began with "/auto"; every SYSTRAY_TEXT sets it.
  bool startedAuto = false;
  // A running client for the same server gave way to this one at start.
  bool replacedInstance = false;
};

ClientState& State();
// Back to the start values, for tests.
void ResetClientStateForTesting();

}  // namespace pelorin
