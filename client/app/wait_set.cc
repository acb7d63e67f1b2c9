#include "client/app/wait_set.h"

#include "client/base/system_calls.h"
#include "client/ui/alert_ui_binding.h"
#include "platform/event.h"

namespace pelorin {
namespace {

WaitSet& waitSet = *new WaitSet;

}  // namespace

WaitSet& TheWaitSet() {
  return waitSet;
}

plat::Waitable SlotHandle(unsigned slot) {
  if (slot == kSlotUiHandle) return GetAlertUi().uiWaitable.get();
  if (slot >= kWaitSlotCount) return nullptr;
  if (waitSet.events[slot]) return waitSet.events[slot].get();
  return waitSet.threads[slot];
}

void ResetWaitSetForTesting() {
  for (unsigned slot = 0; slot < kWaitSlotCount; ++slot) {
    waitSet.events[slot].reset();
    waitSet.threads[slot] = nullptr;
  }
}

plat::Event EnsureEvent(unsigned slot) {
  if (slot >= kWaitSlotCount) return nullptr;
  plat::ScopedEvent& event = waitSet.events[slot];
  if (event.get() == nullptr) event.reset(Sys().newEvent(nullptr, false, nullptr));
  return event.get();
}

}  // namespace pelorin
