// The handle an alert UI module gives the client from plInit: on POSIX the read
// end of a pipe, readable once the UI has ended; on Windows a manual-reset event,
// set once the UI has ended. Both stay signalled until closed.
#pragma once

#include <cstdint>

namespace uisupport {

struct EndSignal {
  intptr_t waitable = 0;  // what plInit returns; 0 while closed
  intptr_t writer = 0;    // POSIX: the pipe's write end
};

bool OpenEndSignal(EndSignal* signal);
// Marks the UI as ended; a second raise changes nothing.
void RaiseEndSignal(EndSignal* signal);
// Whether the waitable is signalled now (for tests of the module itself).
bool IsEndSignalRaised(const EndSignal* signal);
void CloseEndSignal(EndSignal* signal);

}  // namespace uisupport
