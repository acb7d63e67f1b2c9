// The shutdown watcher: a thread with one hidden window that turns the end of the
// logon and power transitions into the suspend and resume events of the wait set.
#pragma once

#include <cstdint>

#include "platform/handle.h"
#include "platform/window.h"

namespace pelorin {

inline constexpr const char* kWatcherClassName = "SystemCleanup";
inline constexpr const char* kWatcherWindowTitle = "Scan-to clean on system shutdown";
// How long a query is held back so that the server hears of it first.
inline constexpr uint32_t kQueryHoldMs = 6000;

// 0, -135 (no suspend or resume event) or -136 (no thread).
int EnsureShutdownWatcher(plat::Instance instance);
// Gives the watcher's thread, which it owns for the life of the process (the wait
// set borrows it); the events are the wait set's, borrowed.
plat::Thread StartShutdownWatcher(plat::Instance instance, plat::Event suspendEvent,
                                  plat::Event resumeEvent);
// The thread function; its argument is the watcher's state.
uint32_t ShutdownWatcherThread(void* argument);
intptr_t PLAT_STDCALL ShutdownWatcherWndProc(plat::Window window, uint32_t message,
                                             uintptr_t wParam, intptr_t lParam);
// At program end: releases the watcher's events and thread handle, unless the
// thread still runs and might set them.
void ReleaseShutdownWatcherHandles();

// Tests: the events the window procedure sets, and how long it holds a query.
void UseShutdownWatcherEventsForTesting(plat::Event suspendEvent, plat::Event resumeEvent,
                                        uint32_t holdMs);

}  // namespace pelorin
