// A wall clock for the launcher's waits that moves only when a wait sleeps, so
// that tests run through pauses of seconds at once.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "launcher/jre_location.h"

namespace fakeclock {

struct State {
  int64_t ms = 0;  // what the clock reads
  std::vector<uint32_t> sleeps;
  // Applied when a sleep has passed: the clock set or a sleep cut short.
  std::function<void(uint32_t asked)> afterSleep;
};
inline State state;

inline plat::WallClock Now() {
  return {state.ms / 1000, static_cast<uint32_t>(state.ms % 1000)};
}
// A wait that never ends is ended by a clock set far ahead; its count of
// sleeps fails the test.
constexpr size_t kRunaway = 100000;
inline void Sleep(uint32_t ms) {
  state.sleeps.push_back(ms);
  state.ms += ms;
  if (state.afterSleep) state.afterSleep(ms);
  if (state.sleeps.size() >= kRunaway) state.ms += int64_t{1} << 50;
}
inline constexpr quillet::WaitClock kClock = {Now, Sleep};

inline void Reset(int64_t startMs) {
  state = State{};
  state.ms = startMs;
}

}  // namespace fakeclock
