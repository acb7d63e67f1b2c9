// logind's signals on a private system bus reach a window's procedure as the
// window messages Windows sends, and the delay lock is held around them.
#include <errno.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/testing/scratch.h"
#include "platform/testing/system_bus.h"
#include "platform/wait.h"
#include "platform/window.h"
#include "tests/platform/env_guard_posix.h"
#include "tests/platform/test_names.h"

namespace {

namespace pt = plat::testing;

constexpr uint32_t kBoundMs = 5000;
constexpr uint32_t kQuit = plat::kWmUser + 3;
const char* const kTitle = "Test window";

struct Received {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  bool operator==(const Received&) const = default;
};

void PrintTo(const Received& r, std::ostream* out) {
  *out << "message " << r.message << " wParam " << r.wParam << " lParam " << r.lParam;
}

// What the procedure got; a query waits for the gate before it answers.
struct Recorder {
  std::mutex lock;
  std::vector<Received> messages;
  plat::Event received = nullptr;
  plat::Event gate = nullptr;
};
Recorder recorder;

bool IsQuery(uint32_t message, uintptr_t wParam) {
  return message == plat::kWmQueryEndSession ||
         (message == plat::kWmPowerBroadcast && wParam == plat::kPbtApmQuerySuspend);
}

intptr_t PLAT_STDCALL RecordingProc(plat::Window window, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam) {
  if (message == kQuit) {
    plat::DestroyTopWindow(window);
    plat::QuitMessageLoop(0);
    return 5;
  }
  {
    std::lock_guard<std::mutex> hold(recorder.lock);
    recorder.messages.push_back({message, wParam, lParam});
  }
  plat::SetEvent(recorder.received);
  if (IsQuery(message, wParam)) plat::WaitForSingleObject(recorder.gate, kBoundMs);
  return message == plat::kWmPowerBroadcast ? 0 : 1;
}

class LogindWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    recorder.messages.clear();
    recorder.received = plat::NewEvent(nullptr, false);
    recorder.gate = plat::NewEvent(nullptr, false);
    className_ = testnames::Unique("logind");
    dir_ = pt::MakeScratchDirectory("bus");
  }
  void TearDown() override {
    if (thread_.joinable()) {
      intptr_t result = 0;
      plat::SendWindowMessage(className_.c_str(), kQuit, 0, 0, &result, kBoundMs);
      thread_.join();
    }
    pt::StopSystemBus(bus_);
    plat::CloseHandle(recorder.received);
    plat::CloseHandle(recorder.gate);
    if (!HasFailure()) pt::RemoveScratchDirectory(dir_);
  }

  void StartBus(bool withLogind) {
    std::string failure;
    bus_ = pt::StartSystemBus(dir_, withLogind, &failure);
    ASSERT_NE(bus_, nullptr) << failure;
    env_.Set("DBUS_SYSTEM_BUS_ADDRESS", pt::SystemBusAddress(bus_).c_str());
  }

  void StartWindow() {
    plat::Event ready = plat::NewEvent(nullptr, false);
    std::atomic<bool> made{false};
    thread_ = std::thread([&, ready] {
      plat::Instance instance = plat::ProgramInstance();
      plat::Window window = nullptr;
      if (plat::RegisterWindowClass(className_.c_str(), &RecordingProc, instance))
        window = plat::NewTopWindow(className_.c_str(), kTitle, instance);
      made = window != nullptr;
      plat::SetEvent(ready);
      if (window != nullptr) plat::RunMessageLoop();
      plat::UnregisterWindowClass(className_.c_str(), instance);
    });
    ASSERT_EQ(plat::WaitForSingleObject(ready, kBoundMs), plat::kWaitObject0);
    plat::CloseHandle(ready);
    ASSERT_TRUE(made);
  }

  // The next message the procedure got, within the bound.
  bool NextMessage(Received* next) {
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(recorder.lock);
        if (taken_ < recorder.messages.size()) {
          *next = recorder.messages[taken_++];
          return true;
        }
      }
      if (plat::WaitForSingleObject(recorder.received, kBoundMs) != plat::kWaitObject0)
        return false;
    }
  }

  std::string className_;
  std::string dir_;
  pt::SystemBus* bus_ = nullptr;
  EnvGuard env_;
  std::thread thread_;
  size_t taken_ = 0;
};

TEST_F(LogindWindowTest, SignalsBecomeWindowMessagesAndTheLockIsHeldUntilAQueryIsAnswered) {
  StartBus(true);
  StartWindow();
  std::vector<pt::InhibitCall> calls = pt::WaitInhibitCalls(bus_, 1, kBoundMs);
  ASSERT_EQ(calls.size(), 1u) << pt::StandInLog(bus_);
  EXPECT_EQ(calls[0].what, "sleep:shutdown");
  EXPECT_EQ(calls[0].who, program_invocation_short_name);
  EXPECT_EQ(calls[0].why, kTitle);
  EXPECT_EQ(calls[0].mode, "delay");

  struct Case {
    bool sleep;  // PrepareForSleep, else PrepareForShutdown
    bool start;
    Received message;
  } cases[] = {
      {true, true, {plat::kWmPowerBroadcast, plat::kPbtApmQuerySuspend, 0}},
      {true, false, {plat::kWmPowerBroadcast, plat::kPbtApmResumeSuspend, 0}},
      {false, true, {plat::kWmQueryEndSession, 0, 0}},
      {false, false, {plat::kWmEndSession, 0, 0}},  // the shutdown was cancelled
  };
  int locks = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sleep ? "PrepareForSleep " : "PrepareForShutdown ") +
                 (c.start ? "true" : "false"));
    ASSERT_TRUE(c.sleep ? pt::EmitPrepareForSleep(bus_, c.start, kBoundMs)
                        : pt::EmitPrepareForShutdown(bus_, c.start, kBoundMs));
    Received got{};
    ASSERT_TRUE(NextMessage(&got)) << "no message for the signal";
    EXPECT_EQ(got, c.message);
    if (c.start) {
      // The lock stays while the procedure holds its answer back, and goes with it.
      EXPECT_FALSE(pt::WaitLockReleased(bus_, locks, 300)) << pt::StandInLog(bus_);
      plat::SetEvent(recorder.gate);
      EXPECT_TRUE(pt::WaitLockReleased(bus_, locks, kBoundMs)) << pt::StandInLog(bus_);
    } else {
      // Taken again after the resume, or after the cancelled shutdown.
      ++locks;
      EXPECT_EQ(pt::WaitInhibitCalls(bus_, locks, kBoundMs).size(), static_cast<size_t>(locks))
          << pt::StandInLog(bus_);
    }
  }
}

// logind on the bus after the window, and again after a restart: each time it
// is given the lock and its signals come through.
TEST_F(LogindWindowTest, ALogindThatComesLateOrRestartsIsGivenTheLockAndHeard) {
  StartBus(false);
  StartWindow();
  std::string failure;
  ASSERT_TRUE(pt::StartLogindStandIn(bus_, &failure)) << failure;
  for (const char* round : {"logind started after the window", "logind restarted"}) {
    SCOPED_TRACE(round);
    // Each stand-in counts its own locks from 1.
    ASSERT_EQ(pt::WaitInhibitCalls(bus_, 1, kBoundMs).size(), 1u) << pt::StandInLog(bus_);
    ASSERT_TRUE(pt::EmitPrepareForSleep(bus_, true, kBoundMs));
    Received got{};
    ASSERT_TRUE(NextMessage(&got)) << "no message for the signal";
    EXPECT_EQ(got, (Received{plat::kWmPowerBroadcast, plat::kPbtApmQuerySuspend, 0}));
    plat::SetEvent(recorder.gate);
    EXPECT_TRUE(pt::WaitLockReleased(bus_, 1, kBoundMs)) << pt::StandInLog(bus_);
    ASSERT_TRUE(pt::EmitPrepareForSleep(bus_, false, kBoundMs));
    ASSERT_TRUE(NextMessage(&got));
    EXPECT_EQ(got, (Received{plat::kWmPowerBroadcast, plat::kPbtApmResumeSuspend, 0}));
    ASSERT_EQ(pt::WaitInhibitCalls(bus_, 2, kBoundMs).size(), 2u) << pt::StandInLog(bus_);
    pt::StopLogindStandIn(bus_);
    ASSERT_TRUE(pt::StartLogindStandIn(bus_, &failure)) << failure;
  }
}

// Without logind, or without a bus at all, the window lives on its socket alone,
// silently.
TEST_F(LogindWindowTest, WithoutLogindTheWindowAnswersOnItsSocketAndSaysNothing) {
  for (bool withBus : {true, false}) {
    SCOPED_TRACE(withBus ? "a bus without logind" : "no bus");
    if (withBus) {
      StartBus(false);
    } else {
      env_.Set("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir_ + "/no-bus").c_str());
    }
    testing::internal::CaptureStderr();
    StartWindow();
    intptr_t result = -1;
    EXPECT_EQ(plat::SendWindowMessage(className_.c_str(), plat::kWmPowerBroadcast,
                                      plat::kPbtApmSuspend, 0, &result, kBoundMs),
              0u);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(plat::SendWindowMessage(className_.c_str(), kQuit, 0, 0, &result, kBoundMs), 0u);
    thread_.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    pt::StopSystemBus(bus_);
    bus_ = nullptr;
  }
}

}  // namespace
