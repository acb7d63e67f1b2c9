#include "platform/system_info.h"

#include <windows.h>

namespace plat {

uint32_t PlatformId() {
  static_assert(sizeof(OSVERSIONINFOA) == 148);
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  BOOL ok = GetVersionExA(&info);
#pragma GCC diagnostic pop
  return ok ? info.dwPlatformId : 0;
}

uint32_t UserDefaultLcid() {
  return GetUserDefaultLCID();
}

void ReleaseFreedMemory() {}

void ConfigureAllocator(size_t) {}

}  // namespace plat
