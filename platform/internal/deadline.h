// Deadlines of the POSIX layer's waits: a time of GetTickCount, or kNoDeadline for
// a wait without end, and what poll is given to wait until one.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace plat::posix {

constexpr int64_t kNoDeadline = -1;

// timeoutMs from now; 0xFFFFFFFF, the infinite timeout, has no deadline.
inline int64_t DeadlineAfter(uint32_t timeoutMs) {
  if (timeoutMs == 0xFFFFFFFFu) return kNoDeadline;
  return static_cast<int64_t>(GetTickCount()) + timeoutMs;
}

inline bool DeadlinePassed(int64_t deadline) {
  return deadline != kNoDeadline && static_cast<int64_t>(GetTickCount()) >= deadline;
}

// The milliseconds left for poll: -1 without a deadline, 0 once it has passed.
inline int PollTimeout(int64_t deadline) {
  if (deadline == kNoDeadline) return -1;
  int64_t left = deadline - static_cast<int64_t>(GetTickCount());
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace plat::posix
