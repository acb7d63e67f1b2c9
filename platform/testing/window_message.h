// Sends a message to another program's top-level window the way SendMessage from a
// third program would, for tests of programs that watch window messages. On POSIX
// the window is the message socket of its class in the events directory (the
// caller's PELORIN_EVENTS_DIR, or the one set for testing); on Windows it is found
// by its class name.
#pragma once

#include <cstdint>
#include <string>

namespace plat::testing {

// True with the window procedure's result in *result; false when no window of the
// class answers within the time.
bool SendWindowMessage(const std::string& className, uint32_t message, uintptr_t wParam,
                       intptr_t lParam, intptr_t* result, uint32_t timeoutMs);

// POSIX only: the window of the class in one process, at its own socket
// (processId 0: the class's common one, as SendWindowMessage).
bool SendProcessWindowMessage(const std::string& className, int processId, uint32_t message,
                              uintptr_t wParam, intptr_t lParam, intptr_t* result,
                              uint32_t timeoutMs);

// True once a window of the class can be reached, false when the time ran out.
bool WaitForWindow(const std::string& className, uint32_t timeoutMs);

}  // namespace plat::testing
