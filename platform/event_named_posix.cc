// Placeholder until named events are built: creation fails cleanly.
#include "platform/event.h"
#include "platform/handle_posix.h"

namespace plat::posix {

Handle CreateNamedEvent(const char*, bool) {
  SetLastError(kErrorAccessDenied);
  return nullptr;
}
bool IsNamedEvent(Handle) {
  return false;
}
bool SetNamedEvent(Handle) {
  return false;
}
bool ResetNamedEvent(Handle) {
  return false;
}

}  // namespace plat::posix

namespace plat {
const SecurityAttributes* OpenSecurityAttributes() {
  return nullptr;
}
}  // namespace plat
