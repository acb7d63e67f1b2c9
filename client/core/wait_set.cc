#include "client/core/wait_set.h"

#include "platform/event.h"

namespace pelorin {
namespace {

WaitSet waitSet;

}  // namespace

WaitSet& TheWaitSet() {
  return waitSet;
}

void ResetWaitSet() {
  for (plat::Handle& handle : waitSet.slots) {
    if (handle != nullptr && handle != plat::kInvalidHandle) plat::CloseHandle(handle);
    handle = nullptr;
  }
}

plat::Handle EnsureEvent(unsigned slot) {
  if (slot >= kWaitSlotCount) return nullptr;
  plat::Handle& handle = waitSet.slots[slot];
  if (handle == nullptr) handle = plat::NewEvent(nullptr, false);
  return handle;
}

}  // namespace pelorin
