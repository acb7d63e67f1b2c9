#include <gtest/gtest.h>

#include "launcher/jre_location.h"
#include "tests/launcher/fake_clock.h"

namespace {

using fakeclock::state;

void WaitFrom(int64_t startMs, int seconds) {
  fakeclock::Reset(startMs);
  quillet::waitSeconds(seconds, fakeclock::kClock);
}

TEST(WaitSeconds, EndsAtTheSameMillisecondOfTheSecondsLaterInOneSleep) {
  struct Case {
    int64_t startMs;
    int seconds;
    int64_t endMs;
  } cases[] = {{10900, 2, 12900}, {10000, 2, 12000}, {10999, 1, 11999}, {5, 0, 5}, {5, -1, 5}};
  for (const Case& c : cases) {
    WaitFrom(c.startMs, c.seconds);
    EXPECT_EQ(state.ms, c.endMs) << c.startMs;
    EXPECT_EQ(state.sleeps.size(), c.endMs > c.startMs ? 1u : 0u) << c.startMs;
  }
  // The ten pauses of a launcher that finds no runtime: 20 s in ten wake-ups.
  fakeclock::Reset(10900);
  for (int i = 0; i < 10; ++i)
    quillet::waitSeconds(2, fakeclock::kClock);
  EXPECT_EQ(state.ms, 30900);
  EXPECT_EQ(state.sleeps.size(), 10u);
}

// Whatever happened while it slept, the wait reads the clock again and sleeps
// what is left to the end it set out for.
TEST(WaitSeconds, AfterAJumpOrAShortSleepItSleepsWhatIsLeft) {
  constexpr int64_t kDay = 24 * 60 * 60 * 1000;
  constexpr int64_t kStart = 19000 * kDay + 10900;  // in 2022, 10.900 s into a minute
  auto jump = [](int64_t ms) {
    return [ms](uint32_t) {
      if (state.sleeps.size() == 1) state.ms += ms;
    };
  };
  struct Case {
    const char* what;
    std::function<void(uint32_t)> afterSleep;
    int64_t endMs;
    size_t mostSleeps;
  } cases[] = {
      {"set back 5 s", jump(-5000), kStart + 2000, 2},
      {"set forward past the end", jump(3000), kStart + 5000, 1},
      {"sleeps a tenth short", [](uint32_t asked) { state.ms -= asked / 10; }, kStart + 2000, 4},
      // More than 32 bits of milliseconds: never the endless sleep, nor a wrapped one.
      {"set back 60 days", jump(-60 * kDay), kStart + 2000, 2000},
  };
  for (const Case& c : cases) {
    fakeclock::Reset(kStart);
    state.afterSleep = c.afterSleep;
    quillet::waitSeconds(2, fakeclock::kClock);
    EXPECT_EQ(state.ms, c.endMs) << c.what;
    EXPECT_LE(state.sleeps.size(), c.mostSleeps) << c.what;
    for (uint32_t ms : state.sleeps)
      ASSERT_LT(ms, 0xFFFFFFFFu) << c.what;
  }
  state.afterSleep = nullptr;
}

}  // namespace
