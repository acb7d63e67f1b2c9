#include "platform/system_info.h"

#include <malloc.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/internal/locale_tag.h"
#include "platform/internal/system_info_posix.h"

namespace plat {

std::string UserLocaleTag() {
  return Rfc1766TagFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                              std::getenv("LANG"));
}

uint32_t PlatformId() {
  const char* setting = std::getenv("PELORIN_PLATFORM");
  if (setting != nullptr && std::strcmp(setting, "9x") == 0) return kPlatformWin32Windows;
  return kPlatformWin32Nt;
}

uint32_t UserDefaultLcid() {
  uint32_t lcid = LcidFromRfc1766Tag(UserLocaleTag());
  return lcid != 0 ? lcid : kLcidEnglishUs;
}

void ReleaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void ConfigureAllocator(size_t keptBytes) {
#ifdef __GLIBC__
  // The pools of other threads never shrink below the trim threshold.
  mallopt(M_ARENA_MAX, 1);
  int limit = keptBytes > INT_MAX ? INT_MAX : static_cast<int>(keptBytes);
  mallopt(M_MMAP_THRESHOLD, limit);
  mallopt(M_TRIM_THRESHOLD, limit);
#else
  (void)keptBytes;
#endif
}

}  // namespace plat
