#include "platform/clock.h"

#include <windows.h>

namespace plat {

WallClock GetWallClock() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // 100-nanosecond units since 1601-01-01.
  uint64_t units = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  uint64_t ms = units / 10000 - 11644473600000ull;
  return {static_cast<int64_t>(ms / 1000), static_cast<uint32_t>(ms % 1000)};
}

uint64_t GetTickCount() {
  return ::GetTickCount64();
}

void Sleep(uint32_t milliseconds) {
  ::Sleep(milliseconds);
}

}  // namespace plat
