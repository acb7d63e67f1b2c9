#include "platform/module_handle.h"

#include <fcntl.h>
#include <poll.h>

#include <new>

#include "platform/internal/handle_posix.h"

namespace plat {

namespace {

struct ModuleDescriptor {
  posix::HandleObject base;
  int fd;
};

void PollTarget(posix::HandleObject* object, int* fd, short* events) {
  *fd = reinterpret_cast<ModuleDescriptor*>(object)->fd;
  *events = POLLIN;
}

// Level-triggered: the module's descriptor stays readable, so every wait sees it.
bool Take(posix::HandleObject*) {
  return true;
}

void Destroy(posix::HandleObject* object) {
  delete reinterpret_cast<ModuleDescriptor*>(object);
}

const posix::HandleOps kOps = {PollTarget, Take, Destroy};

}  // namespace

bool IsModuleHandleValue(intptr_t value) {
  // A descriptor that is not open would make every wait on it fail.
  return value > 0 && value <= INT32_MAX && fcntl(static_cast<int>(value), F_GETFD) != -1;
}

ModuleWaitable WrapModuleHandle(intptr_t value) {
  if (!IsModuleHandleValue(value)) {
    SetLastError(kErrorInvalidHandle);
    return nullptr;
  }
  auto* wrapper = new (std::nothrow) ModuleDescriptor{{&kOps}, static_cast<int>(value)};
  if (wrapper == nullptr) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  return posix::ToHandle<ModuleWaitable>(&wrapper->base);
}

}  // namespace plat
