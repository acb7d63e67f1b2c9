#include "platform/module_handle.h"

#include <poll.h>

#include <new>

#include "platform/handle_posix.h"

namespace plat {
namespace {

struct ModuleFdObject {
  posix::HandleObject base;
  int fd;
};

void ModuleFdPollTarget(posix::HandleObject* object, int* fd, short* events) {
  *fd = reinterpret_cast<ModuleFdObject*>(object)->fd;
  *events = POLLIN;
}

// Readiness is the module's to clear: a wait never consumes it.
bool ModuleFdTake(posix::HandleObject*) { return true; }

void ModuleFdDestroy(posix::HandleObject* object) {
  delete reinterpret_cast<ModuleFdObject*>(object);
}

const posix::HandleOps kModuleFdOps = {ModuleFdPollTarget, ModuleFdTake, ModuleFdDestroy};

}  // namespace

Handle WaitableFromModuleValue(intptr_t value) {
  if (value <= 0 || value > 0x7FFFFFFF) return nullptr;
  auto* object = new (std::nothrow) ModuleFdObject{{&kModuleFdOps}, static_cast<int>(value)};
  if (object == nullptr) return nullptr;
  return posix::ToHandle(&object->base);
}

void ReleaseModuleWaitable(Handle handle) {
  if (handle != nullptr) CloseHandle(handle);
}

}  // namespace plat
