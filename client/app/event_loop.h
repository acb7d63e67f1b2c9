// The connection's serving loop and the one wait over the ten slots of the wait
// set that runs while connected and, with no socket, between attempts.
#pragma once

#include <cstdint>

#include "platform/handle.h"
#include "platform/net.h"

namespace pelorin {

// What the connected wait gives besides a failure's negative code.
enum WaitResult : int { kWaitEnded = 0, kWaitDataToRead = 1 };
// What the network events of the connection's socket say besides a failure.
enum NetworkEventResult : int { kNoNetworkEvent = 0, kConnectionClosed = 1, kDataToRead = 2 };

// Serves an open connection until it ends; 0 or the absolute value of the code
// that ended it. Closes the connection gracefully.
int ServeConnection(plat::net::Socket socket);
// With a socket: 1 data to read, 0 closed or stopped, -125 time-out, another
// negative code on failure. With kInvalidSocket: 0 when a local event ended the
// wait, -125 time-out, -120/-121/-124 failed wait, -127 the socket event of the
// last connection still set. The events served on the way do not extend the
// time-out.
int WaitForEvents(plat::net::Socket socket, uint32_t timeoutMs);
// With the socket selected for FD_CONNECT and its connect under way: serves the
// local events as between attempts until the connect ends. 0 connected;
// kErrConnectFailed when it failed, did not end within timeoutMs, the wait failed
// or the client was asked to stop.
int WaitForConnect(plat::net::Socket socket, uint32_t timeoutMs);
// kDataToRead, kConnectionClosed (the server closed in order; answered with the
// graceful close), kNoNetworkEvent, or -126 (the connection ended in error), -127,
// -128 or -129.
int ReadNetworkEvents(plat::net::Socket socket);
// Ends the event selection and restores blocking mode: 0, or -1 on failure.
int LeaveEventSelect(plat::net::Socket socket, plat::Event event);
// Hard: no lingering, shutdown of both directions. Graceful: shutdown of the
// sending direction, then what the server still sends is received and dropped,
// until it closes, at most 2001 receives and at most 5 seconds in all.
void CloseConnection(plat::net::Socket socket, bool hard);
// The program-end release of the wait set and its watchers.
void ReleaseWaitSet();

}  // namespace pelorin
