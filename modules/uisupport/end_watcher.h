// A background check that ends the alert UI on its own: every interval it asks
// `ended`, and raises the end signal the first time that gives true.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "modules/uisupport/end_signal.h"

namespace uisupport {

struct EndWatcher {
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;
  bool stopping = false;
};

void StartEndWatcher(EndWatcher& watcher, EndSignal* signal, uint32_t intervalMs,
                     std::function<bool()> ended);
// Stops the check and waits for its thread; nothing happens when none runs.
void StopEndWatcher(EndWatcher& watcher);

}  // namespace uisupport
