#include <gtest/gtest.h>

#include "launcher/debug_log.h"
#include "launcher/jre_location.h"
#include "platform/error_text.h"

namespace {

class DebugLog : public ::testing::Test {
 protected:
  void SetUp() override {
    quillet::resetLogState();
    quillet::logState().capture = &log_;
  }
  void TearDown() override { quillet::resetLogState(); }
  std::string log_;
};

TEST_F(DebugLog, LinesInTheirFormats) {
  quillet::logState().debugMode = true;
  quillet::logNumber("Retrieving JRE path from registry, try #", 0);
  quillet::logNumber("n", -2147483647 - 1);
  quillet::logLine("");
  quillet::logLine(static_cast<const char*>(nullptr));
  quillet::logLine("100% %s %d");
  quillet::logSystemError("FAILED! - lRegResult for Open Key", 2);
  quillet::logSystemError("no text", 0x7ffffff0);
  quillet::logSystemError(nullptr, -5);
  EXPECT_EQ(log_,
            "Retrieving JRE path from registry, try # >>0<<\n"
            "n >>-2147483648<<\n"
            "\n"
            "\n"
            "100% %s %d\n"
            "FAILED! - lRegResult for Open Key {2}: " +
                plat::SystemErrorText(2) +
                "\n"
                "no text {2147483632}: \n"
                " {-5}: " +
                plat::SystemErrorText(static_cast<uint32_t>(-5)) + "\n");
  EXPECT_FALSE(plat::SystemErrorText(2).empty());
}

TEST_F(DebugLog, NothingWithoutDebugMode) {
  quillet::logLine("x");
  quillet::logNumber("x", 1);
  quillet::logSystemError("x", 2);
  quillet::getQuilletJREPath("SOFTWARE\\No\\Such\\Key", "v", "");
  EXPECT_EQ(log_, "");
}

// A clock that moves only when the wait sleeps, and counts its readings.
struct FakeClock {
  int64_t ms = 0;
  int readings = 0;
  int64_t longestSleep = 0;
} fakeClock;

plat::WallClock FakeNow() {
  ++fakeClock.readings;
  return {fakeClock.ms / 1000, static_cast<uint32_t>(fakeClock.ms % 1000)};
}
void FakeSleep(uint32_t ms) {
  fakeClock.ms += ms;
  if (ms > fakeClock.longestSleep) fakeClock.longestSleep = ms;
}

TEST(WaitSeconds, EndsAtTheSameMillisecondOfTheSecondsLater) {
  struct Case {
    int64_t startMs;
    int seconds;
    int64_t endMs;
  } cases[] = {{10900, 2, 12900}, {10000, 2, 12000}, {10999, 1, 11999}, {5, 0, 5}};
  for (const Case& c : cases) {
    fakeClock = {c.startMs, 0, 0};
    quillet::waitSeconds(c.seconds, {FakeNow, FakeSleep});
    EXPECT_EQ(fakeClock.ms, c.endMs) << c.startMs;
    // It sleeps between readings instead of spinning, in short steps.
    EXPECT_LE(fakeClock.readings, (c.endMs - c.startMs) / 10 + 3);
    EXPECT_LE(fakeClock.longestSleep, 10);
  }
}

}  // namespace
