// The connection driver: the single-instance exchange, the retry loop with its
// back-off, and one connection attempt with its opening sequence.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/entry/entry.h"
#include "platform/handle.h"
#include "platform/net.h"

namespace pelorin {

// The name answered under when no reply event name could be kept.
inline constexpr const char* kNoReplyEventName = "0qxnotspecified";

// What CheckSingleInstance gives.
enum InstanceCheck : int {
  kInstanceAnswered = 0,     // a running client gave way
  kInstanceNotAnswered = 1,  // none did within 5000 ms, or none holds the event
  kInstanceEventFailed = -2,
};

struct ConnectionState {
  plat::Event instanceEvent;  // the wait set's, borrowed
  // The reply event's name until the reply is given; when it could not be kept,
  // replyUnderFixedName answers under kNoReplyEventName instead.
  std::unique_ptr<char[]> replyEventName;
  bool replyUnderFixedName;
  uint32_t retryCount;
  int lastResult;
};

ConnectionState& Connection();
void ResetConnectionStateForTesting();
// The name to answer a newer client under, or null once the answer is given.
const char* HeldReplyEventName();
void ReleaseReplyEventName();

// An InstanceCheck: none holding the instance event is answered at once.
int CheckSingleInstance(const char* host, uint16_t port);
// The options of the connection's socket: TCP keep-alive notices a server that is
// gone without a close (host off, network cut) within about two minutes, also
// while the connection is idle, and the user time-out does so within two minutes
// of data left unacknowledged (where keep-alive does not probe); TCP_NODELAY
// sends every line at once. Failures leave the socket as it was.
void ConfigureConnection(plat::net::Socket socket);
// One attempt: its connection result code. The connect runs in the wait set for
// at most kConnectTimeoutMs, serving the local events meanwhile; an attempt during
// which the client was asked to stop ends in order, whatever it was doing.
inline constexpr uint32_t kConnectTimeoutMs = 20000;
int RunConnection(const char* host, uint16_t port, plat::Instance instance);
// The back-off delay in seconds for the n-th attempt, from the settings.
uint32_t RetryDelay(uint32_t n);
// The wait before a retry: drawn at random between half and all of the delay,
// so that clients that failed together do not come back in one instant.
uint32_t SpreadRetryMs(uint32_t delayMs);
// The wait before the next attempt in milliseconds: the back-off step drawn
// between half and all of its value after a failed connection, no time-out
// (a local event) after one that ended in order.
uint32_t RetryWaitMs(int lastResult, uint32_t retryCount);
// Waits up to timeoutMs for the next attempt, serving local events; gives the
// next retry count.
uint32_t WaitBeforeRetry(int lastResult, uint32_t retryCount, uint32_t timeoutMs);

}  // namespace pelorin
