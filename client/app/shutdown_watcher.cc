#include "client/app/shutdown_watcher.h"

#include "client/app/wait_set.h"
#include "client/base/result_codes.h"
#include "client/base/settings.h"
#include "client/base/system_calls.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace pelorin {
namespace {

struct WatcherState {
  plat::Instance instance = nullptr;
  plat::Event suspendEvent = nullptr;
  plat::Event resumeEvent = nullptr;
  plat::ScopedThread thread;  // kept for the life of the process once started
  uint32_t holdMs = kQueryHoldMs;
};

WatcherState& watcher = *new WatcherState;

void SetAndHold(plat::Event event) {
  plat::SetEvent(event);
  plat::Sleep(ReadShortenedWait("QueryHoldMs", watcher.holdMs));
}

}  // namespace

int EnsureShutdownWatcher(plat::Instance instance) {
  plat::Event suspend = EnsureEvent(kSlotSuspendEvent);
  plat::Event resume = EnsureEvent(kSlotResumeEvent);
  if (suspend == nullptr || resume == nullptr) return kErrNoPowerEvents;
  WaitSet& set = TheWaitSet();
  if (set.threads[kSlotShutdownWatcherThread] == nullptr) {
    set.threads[kSlotShutdownWatcherThread] = StartShutdownWatcher(instance, suspend, resume);
    if (set.threads[kSlotShutdownWatcherThread] == nullptr) return kErrNoShutdownWatcher;
  }
  return 0;
}

plat::Thread StartShutdownWatcher(plat::Instance instance, plat::Event suspendEvent,
                                  plat::Event resumeEvent) {
  watcher.instance = instance;
  watcher.suspendEvent = suspendEvent;
  watcher.resumeEvent = resumeEvent;
  if (!watcher.thread) watcher.thread.reset(Sys().startThread(ShutdownWatcherThread, &watcher));
  return watcher.thread.get();
}

uint32_t ShutdownWatcherThread(void* argument) {
  const WatcherState& state = *static_cast<const WatcherState*>(argument);
  if (!plat::RegisterWindowClass(kWatcherClassName, ShutdownWatcherWndProc, state.instance)) {
    plat::ShowMessageBox("Could not register class - requires Windows NT", kWatcherClassName,
                         plat::kMbIconError);
    return 0;
  }
  plat::Window window = plat::NewTopWindow(kWatcherClassName, kWatcherWindowTitle, state.instance);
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

void UseShutdownWatcherEventsForTesting(plat::Event suspendEvent, plat::Event resumeEvent,
                                        uint32_t holdMs) {
  watcher.suspendEvent = suspendEvent;
  watcher.resumeEvent = resumeEvent;
  watcher.holdMs = holdMs;
}

void ReleaseShutdownWatcherHandles() {
  WaitSet& set = TheWaitSet();
  bool running =
      watcher.thread && plat::WaitForSingleObject(watcher.thread.get(), 0) != plat::kWaitObject0;
  if (!running) {
    set.events[kSlotSuspendEvent].reset();
    set.events[kSlotResumeEvent].reset();
    watcher = WatcherState{};
  }
  // A running watcher may still set its events: they stay until the process ends.
  set.events[kSlotSuspendEvent].release();
  set.events[kSlotResumeEvent].release();
  set.threads[kSlotShutdownWatcherThread] = nullptr;
}

}  // namespace pelorin
