#include "platform/internal/handle_posix.h"

namespace plat {

namespace {
thread_local uint32_t lastError = 0;
}

namespace posix {
HandleObject* FromValue(void* value) {
  if (value == nullptr || value == kInvalidHandle<void*>) return nullptr;
  return static_cast<HandleObject*>(value);
}

namespace {
bool Destroy(Waitable handle) {
  HandleObject* object = FromHandle(handle);
  if (object == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  object->ops->destroy(object);
  return true;
}
}  // namespace
}  // namespace posix

bool CloseHandle(Event event) {
  return posix::Destroy(event);
}
bool CloseHandle(Thread thread) {
  return posix::Destroy(thread);
}
bool CloseHandle(Process process) {
  return posix::Destroy(process);
}
bool CloseHandle(ModuleWaitable wrapper) {
  return posix::Destroy(wrapper);
}

uint32_t GetLastError() {
  return lastError;
}
void SetLastError(uint32_t code) {
  lastError = code;
}

}  // namespace plat
