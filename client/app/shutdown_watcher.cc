#include "client/app/shutdown_watcher.h"

#include "client/app/wait_set.h"
#include "client/base/result_codes.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/thread.h"

namespace pelorin {
namespace {

struct WatcherState {
  plat::Instance instance;
  plat::Handle suspendEvent;
  plat::Handle resumeEvent;
  plat::Handle thread;  // kept for the life of the process once started
  uint32_t holdMs = kQueryHoldMs;
};

WatcherState watcher{};

void SetAndHold(plat::Handle event) {
  plat::SetEvent(event);
  plat::Sleep(watcher.holdMs);
}

}  // namespace

int EnsureShutdownWatcher(plat::Instance instance) {
  plat::Handle suspend = EnsureEvent(kSlotSuspendEvent);
  plat::Handle resume = EnsureEvent(kSlotResumeEvent);
  if (suspend == nullptr || resume == nullptr) return kErrNoPowerEvents;
  WaitSet& set = TheWaitSet();
  if (set.slots[kSlotShutdownWatcherThread] == nullptr) {
    set.slots[kSlotShutdownWatcherThread] = StartShutdownWatcher(instance, suspend, resume);
    if (set.slots[kSlotShutdownWatcherThread] == nullptr) return kErrNoShutdownWatcher;
  }
  return 0;
}

plat::Handle StartShutdownWatcher(plat::Instance instance, plat::Handle suspendEvent,
                                  plat::Handle resumeEvent) {
  watcher.instance = instance;
  watcher.suspendEvent = suspendEvent;
  watcher.resumeEvent = resumeEvent;
  if (watcher.thread == nullptr) watcher.thread = plat::StartThread(ShutdownWatcherThread, nullptr);
  return watcher.thread;
}

uint32_t ShutdownWatcherThread(void*) {
  if (!plat::RegisterWindowClass(kWatcherClassName, ShutdownWatcherWndProc, watcher.instance)) {
    plat::ShowMessageBox("Could not register class - requires Windows NT", kWatcherClassName,
                         plat::kMbIconError);
    return 0;
  }
  plat::Window window =
      plat::NewTopWindow(kWatcherClassName, kWatcherWindowTitle, watcher.instance);
  if (window == nullptr) return 0;
  plat::ShowWindowHidden(window);
  return static_cast<uint32_t>(plat::RunMessageLoop());
}

intptr_t PLAT_STDCALL ShutdownWatcherWndProc(plat::Window window, uint32_t message,
                                             uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case plat::kWmQueryEndSession:
      SetAndHold(watcher.suspendEvent);
      return 1;
    case plat::kWmEndSession:
      plat::SetEvent(watcher.suspendEvent);
      return 1;
    case plat::kWmUserChanged:
      return 1;
    case plat::kWmPowerBroadcast:
      switch (wParam) {
        case plat::kPbtApmSuspend:
          plat::SetEvent(watcher.suspendEvent);
          return 0;
        case plat::kPbtApmQuerySuspendFailed:
        case plat::kPbtApmResumeCritical:
        case plat::kPbtApmResumeSuspend:
          plat::SetEvent(watcher.resumeEvent);
          return 0;
        default:
          SetAndHold(watcher.suspendEvent);
          return 1;
      }
    default:
      return plat::DefaultWindowProc(window, message, wParam, lParam);
  }
}

void UseShutdownWatcherEventsForTesting(plat::Handle suspendEvent, plat::Handle resumeEvent,
                                        uint32_t holdMs) {
  watcher.suspendEvent = suspendEvent;
  watcher.resumeEvent = resumeEvent;
  watcher.holdMs = holdMs;
}

void ReleaseShutdownWatcherHandles() {
  WaitSet& set = TheWaitSet();
  bool running = watcher.thread != nullptr &&
                 plat::WaitForSingleObject(watcher.thread, 0) != plat::kWaitObject0;
  if (!running) {
    if (set.slots[kSlotSuspendEvent] != nullptr) plat::CloseHandle(set.slots[kSlotSuspendEvent]);
    if (set.slots[kSlotResumeEvent] != nullptr) plat::CloseHandle(set.slots[kSlotResumeEvent]);
    if (watcher.thread != nullptr) plat::CloseHandle(watcher.thread);
    watcher = WatcherState{};
  }
  // A running watcher may still set its events: they stay until the process ends.
  set.slots[kSlotSuspendEvent] = nullptr;
  set.slots[kSlotResumeEvent] = nullptr;
  set.slots[kSlotShutdownWatcherThread] = nullptr;
}

}  // namespace pelorin
