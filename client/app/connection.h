// The connection driver: the single-instance exchange, the retry loop with its
// back-off, and one connection attempt with its opening sequence.
#pragma once

#include <cstdint>

#include "platform/entry/entry.h"
#include "platform/handle.h"
#include "platform/net.h"

namespace pelorin {

// Used where no reply event name could be kept; never released.
inline constexpr const char* kNoReplyEventName = "0qxnotspecified";

struct ConnectionState {
  plat::Event instanceEvent;  // the wait set's, borrowed
  // Owned unless it is kNoReplyEventName; null once the reply has been given.
  char* replyEventName;
  uint32_t retryCount;
  int lastResult;
};

ConnectionState& Connection();
void ResetConnectionState();
void ReleaseReplyEventName();

// 0 when a running client answered, 1 when none did within 5000 ms or none
// holds the instance event (then at once), -2 when the instance event could not
// be made.
int CheckSingleInstance(const char* host, uint16_t port);
// The options of the connection's socket: TCP keep-alive notices a server that is
// gone without a close (host off, network cut) within about two minutes, also
// while the connection is idle; TCP_NODELAY sends every line at once. Failures
// leave the socket as it was.
void ConfigureConnection(plat::net::Socket socket);
// One attempt: its connection result code.
int RunConnection(const char* host, uint16_t port, plat::Instance instance);
// The back-off delay in seconds for the n-th attempt, from the settings.
uint32_t RetryDelay(uint32_t n);
// Waits for the next attempt; gives the next retry count.
uint32_t WaitBeforeRetry(int lastResult, uint32_t retryCount);

}  // namespace pelorin
