// What the client says about its connections: each one made, each attempt that
// failed or connection that ended with its result code, and the wait before the
// next attempt.
#pragma once

#include <cstdint>
#include <string>

namespace pelorin {

// The names of the result code (those that share its number, joined by "/"), for
// a connection result as the retry loop has it: the code, or the absolute value
// of a negative one.
std::string ResultName(int result);

// The connect call failed with this Windows Sockets error.
void NoteConnectError(int error);
// The connection to the server is made.
void SayConnected(const char* host, uint16_t port);
// The attempt gave result; the next one comes after waitSeconds, or only with a
// local event when the last connection ended in order (result 0), or never when
// the client stops.
void SayAttemptEnded(const char* host, uint16_t port, int result, uint32_t waitSeconds,
                     bool stopping);

// Returns to the start: no connection made, no error noted.
void ResetConnectionLogForTesting();

}  // namespace pelorin
