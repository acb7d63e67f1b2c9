#include "platform/wait.h"

#include "platform/internal/handle_win.h"

namespace plat {

uint32_t WaitForSingleObject(Waitable handle, uint32_t timeoutMs) {
  return ::WaitForSingleObject(win::ToSystem(handle), timeoutMs);
}

uint32_t WaitForMultipleObjects(uint32_t count, const Waitable* handles, uint32_t timeoutMs) {
  HANDLE system[MAXIMUM_WAIT_OBJECTS];
  // Beyond the system's limit, or with no handles, the system's own failure stands.
  if (handles == nullptr || count > MAXIMUM_WAIT_OBJECTS) {
    return ::WaitForMultipleObjects(count, nullptr, FALSE, timeoutMs);
  }
  for (uint32_t i = 0; i < count; ++i)
    system[i] = win::ToSystem(handles[i]);
  return ::WaitForMultipleObjects(count, system, FALSE, timeoutMs);
}

}  // namespace plat
