#include "platform/internal/handle_posix.h"

namespace plat {

namespace {
thread_local uint32_t lastError = 0;
}

namespace posix {
HandleObject* FromHandle(Handle handle) {
  if (handle == nullptr || handle == kInvalidHandle) return nullptr;
  return static_cast<HandleObject*>(handle);
}
}  // namespace posix

bool CloseHandle(Handle handle) {
  posix::HandleObject* object = posix::FromHandle(handle);
  if (object == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  object->ops->destroy(object);
  return true;
}

uint32_t GetLastError() {
  return lastError;
}
void SetLastError(uint32_t code) {
  lastError = code;
}

}  // namespace plat
