#include "platform/event.h"

#include <windows.h>

namespace plat {

struct SecurityAttributes {
  SECURITY_ATTRIBUTES attributes;
};

Handle NewEvent(const char* name, bool initiallySet, const SecurityAttributes* attributes) {
  auto* sa = attributes ? const_cast<SECURITY_ATTRIBUTES*>(&attributes->attributes) : nullptr;
  return ::CreateEventA(sa, FALSE, initiallySet ? TRUE : FALSE, name);
}

bool SetEvent(Handle event) {
  return ::SetEvent(event) != 0;
}
bool ResetEvent(Handle event) {
  return ::ResetEvent(event) != 0;
}

uint32_t WaitForSingleObject(Handle handle, uint32_t timeoutMs) {
  return ::WaitForSingleObject(handle, timeoutMs);
}

uint32_t WaitForMultipleObjects(uint32_t count, const Handle* handles, uint32_t timeoutMs) {
  return ::WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
}

}  // namespace plat
