#include "modules/uisupport/end_watcher.h"

#include <chrono>

namespace uisupport {

void StartEndWatcher(EndWatcher& watcher, EndSignal* signal, uint32_t intervalMs,
                     std::function<bool()> ended) {
  StopEndWatcher(watcher);
  watcher.stopping = false;
  watcher.thread = std::thread([&watcher, signal, intervalMs, ended = std::move(ended)] {
    std::unique_lock<std::mutex> lock(watcher.lock);
    while (!watcher.stopping) {
      if (ended()) {
        RaiseEndSignal(signal);
        return;
      }
      watcher.wake.wait_for(lock, std::chrono::milliseconds(intervalMs));
    }
  });
}

void StopEndWatcher(EndWatcher& watcher) {
  if (!watcher.thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(watcher.lock);
    watcher.stopping = true;
  }
  watcher.wake.notify_all();
  watcher.thread.join();
}

}  // namespace uisupport
