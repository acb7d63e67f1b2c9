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

// Process-wide and never released: the attributes of named objects stay valid
// for every later creation.
const SecurityAttributes* OpenSecurityAttributes() {
  static SecurityAttributes open = [] {
    SecurityAttributes built{};
    built.attributes.nLength = sizeof(SECURITY_ATTRIBUTES);
    built.attributes.bInheritHandle = FALSE;
    // A null DACL lets any account open the object; where the system has no
    // security (9x family) the calls fail and default security stands.
    void* descriptor = ::LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
    if (descriptor != nullptr &&
        ::InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
        ::SetSecurityDescriptorDacl(descriptor, TRUE, nullptr, FALSE)) {
      built.attributes.lpSecurityDescriptor = descriptor;
    } else if (descriptor != nullptr) {
      ::LocalFree(descriptor);
    }
    return built;
  }();
  return &open;
}

bool SetEvent(Handle event) {
  return ::SetEvent(event) != 0;
}
bool ResetEvent(Handle event) {
  return ::ResetEvent(event) != 0;
}

uint32_t MaxWaitHandles() {
  return MAXIMUM_WAIT_OBJECTS;
}

uint32_t WaitForSingleObject(Handle handle, uint32_t timeoutMs) {
  return ::WaitForSingleObject(handle, timeoutMs);
}

uint32_t WaitForMultipleObjects(uint32_t count, const Handle* handles, uint32_t timeoutMs) {
  return ::WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
}

}  // namespace plat
