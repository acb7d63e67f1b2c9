// Time: the wall clock with milliseconds, a monotonic tick count and sleeping.
#pragma once

#include <cstdint>

namespace plat {

struct WallClock {
  int64_t seconds;        // since 1970-01-01 UTC
  uint32_t milliseconds;  // 0 to 999
};

WallClock GetWallClock();
// Milliseconds from an arbitrary start; never goes back.
uint64_t GetTickCount();
void Sleep(uint32_t milliseconds);

}  // namespace plat
