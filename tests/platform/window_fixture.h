// A hidden window served by its own thread's message loop, for the window
// contract tests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/wait.h"
#include "platform/window.h"
#include "tests/platform/test_names.h"

namespace windowtest {

constexpr uint32_t kSlow = plat::kWmUser + 1;   // answers 11 after 300 ms
constexpr uint32_t kProbe = plat::kWmUser + 2;  // 1 while a slow message runs, else 2
constexpr uint32_t kQuit = plat::kWmUser + 3;   // destroys the window, ends the loop with 7
constexpr uint32_t kBoundMs = 5000;

inline std::atomic<bool> slowRunning{false};
// Set as a slow message starts and as it ends; made by the fixture.
inline plat::Event slowStarted = nullptr;
inline plat::Event slowEnded = nullptr;

inline intptr_t PLAT_STDCALL TestProc(plat::Window window, uint32_t message, uintptr_t wParam,
                                      intptr_t lParam) {
  switch (message) {
    case plat::kWmPowerBroadcast:
      return wParam == plat::kPbtApmSuspend ? lParam * 2 : -1;
    case kSlow:
      slowRunning = true;
      plat::SetEvent(slowStarted);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      slowRunning = false;
      plat::SetEvent(slowEnded);
      return 11;
    case kProbe:
      return slowRunning ? 1 : 2;
    case kQuit:
      plat::DestroyTopWindow(window);
      plat::QuitMessageLoop(7);
      return 5;
    default:
      return plat::DefaultWindowProc(window, message, wParam, lParam);
  }
}

// Whether the event is set within the bound.
inline bool Signalled(plat::Event event) {
  return plat::WaitForSingleObject(event, kBoundMs) == plat::kWaitObject0;
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Short: on POSIX the class name is part of a socket path, which has a length limit.
    static int windows = 0;
    char tag[16];
    std::snprintf(tag, sizeof tag, "w%d", ++windows);
    className_ = testnames::Unique(tag);
    slowStarted = plat::NewEvent(nullptr, false);
    slowEnded = plat::NewEvent(nullptr, false);
    loopReady_ = plat::NewEvent(nullptr, false);
    thread_ = std::thread([this] {
      plat::Instance instance = plat::ProgramInstance();
      if (!plat::RegisterWindowClass(className_.c_str(), &TestProc, instance)) {
        failure_ = "register: " + std::to_string(plat::GetLastError());
      } else {
        plat::Window window = plat::NewTopWindow(className_.c_str(), "Test window", instance);
        if (window == nullptr) failure_ = "create: " + std::to_string(plat::GetLastError());
        if (window != nullptr) {
          plat::ShowWindowHidden(window);
          ready_ = 1;
          plat::SetEvent(loopReady_);
          loopResult_ = plat::RunMessageLoop();
        }
        plat::UnregisterWindowClass(className_.c_str(), instance);
      }
      if (ready_ == 0) {
        ready_ = -1;
        plat::SetEvent(loopReady_);
      }
    });
    ASSERT_TRUE(Signalled(loopReady_));
    ASSERT_EQ(ready_, 1) << failure_;
  }

  void TearDown() override {
    if (thread_.joinable()) StopLoop();
    for (plat::Event* event : {&slowStarted, &slowEnded, &loopReady_}) {
      plat::CloseHandle(*event);
      *event = nullptr;
    }
  }

  // Ends the window's loop by its quit message; the loop's result.
  uintptr_t StopLoop() {
    intptr_t result = 0;
    EXPECT_EQ(plat::SendWindowMessage(className_.c_str(), kQuit, 0, 0, &result, kBoundMs), 0u);
    EXPECT_EQ(result, 5);
    thread_.join();
    return loopResult_;
  }

  intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    intptr_t result = -999;
    EXPECT_EQ(
        plat::SendWindowMessage(className_.c_str(), message, wParam, lParam, &result, kBoundMs),
        0u);
    return result;
  }

  std::string className_;
  std::thread thread_;
  std::atomic<int> ready_{0};
  plat::Event loopReady_ = nullptr;
  std::string failure_;
  uintptr_t loopResult_ = 0;
};

}  // namespace windowtest
