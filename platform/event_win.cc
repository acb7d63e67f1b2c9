#include "platform/event.h"

#include "platform/internal/handle_win.h"

namespace plat {

struct SecurityAttributes {
  SECURITY_ATTRIBUTES attributes;
};

Event NewEvent(const char* name, bool initiallySet, const SecurityAttributes* attributes) {
  auto* sa = attributes ? const_cast<SECURITY_ATTRIBUTES*>(&attributes->attributes) : nullptr;
  return win::FromSystem<Event>(::CreateEventA(sa, FALSE, initiallySet ? TRUE : FALSE, name));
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

bool NamedObjectsPrivate() {
  return true;
}

bool SetEvent(Event event) {
  return ::SetEvent(win::ToSystem(event)) != 0;
}
bool ResetEvent(Event event) {
  return ::ResetEvent(win::ToSystem(event)) != 0;
}

}  // namespace plat
