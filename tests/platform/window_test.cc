#include <gtest/gtest.h>

#include <thread>

#include "platform/handle.h"
#include "platform/window.h"
#include "tests/platform/window_fixture.h"

namespace windowtest {
namespace {

TEST_F(WindowTest, PowerBroadcastReachesTheProcedureAndItsResultComesBack) {
  EXPECT_EQ(Send(plat::kWmPowerBroadcast, plat::kPbtApmSuspend, 21), 42);
  EXPECT_EQ(Send(plat::kWmPowerBroadcast, plat::kPbtApmSuspend, -5), -10);
  EXPECT_EQ(Send(plat::kWmPowerBroadcast, plat::kPbtApmResumeAutomatic, 0), -1);
}

TEST_F(WindowTest, OtherMessagesGetTheDefaultProceduresResult) {
  EXPECT_EQ(Send(plat::kWmUser + 50, 3, 4), 0);
  EXPECT_EQ(Send(plat::kWmQueryEndSession, 0, 0), 1);
}

TEST_F(WindowTest, ASleepingProcedureHoldsBackTheNextMessage) {
  intptr_t slowResult = 0;
  std::thread slow(
      [&] { plat::SendWindowMessage(className_.c_str(), kSlow, 0, 0, &slowResult, kBoundMs); });
  ASSERT_TRUE(Signalled(slowStarted));
  EXPECT_EQ(Send(kProbe, 0, 0), 2);
  slow.join();
  EXPECT_EQ(slowResult, 11);
}

TEST_F(WindowTest, AnAnswerLaterThanTheTimeLimitIsATimeout) {
  intptr_t result = 0;
  EXPECT_EQ(plat::SendWindowMessage(className_.c_str(), kSlow, 0, 0, &result, 50),
            plat::kErrorTimeout);
  EXPECT_TRUE(Signalled(slowEnded));
}

TEST_F(WindowTest, ASecondRegistrationOfTheClassFails) {
  EXPECT_FALSE(plat::RegisterWindowClass(className_.c_str(), &TestProc, plat::ProgramInstance()));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorClassAlreadyExists);
}

TEST_F(WindowTest, TheQuitMessageEndsTheLoopWithItsExitCode) {
  EXPECT_EQ(StopLoop(), 7u);
  // The class is gone with its window: nobody answers.
  intptr_t result = 0;
  EXPECT_EQ(
      plat::SendWindowMessage(className_.c_str(), plat::kWmPowerBroadcast, 0, 0, &result, kBoundMs),
      plat::kErrorInvalidWindowHandle);
}

TEST(Window, NoWindowOfTheClassIsAnInvalidWindow) {
  intptr_t result = 0;
  std::string name = testnames::Unique("no-such-window");
  EXPECT_EQ(plat::SendWindowMessage(name.c_str(), plat::kWmPowerBroadcast, 0, 0, &result, 500),
            plat::kErrorInvalidWindowHandle);
}

}  // namespace
}  // namespace windowtest
