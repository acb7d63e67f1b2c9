// The module's entry points called in this process: without a session bus, with
// a bus that never answers, and on a bus with nothing but the module and the test.
#include "modules/alert_ui_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/module_handle.h"
#include "platform/process.h"
#include "tests/client_scenario/scripted_server.h"
#include "tests/desktopui/desktop.h"
#include "tests/platform/env_guard_posix.h"
#include "platform/wait.h"

#define TXT(s) reinterpret_cast<const pl_char16*>(u##s)

namespace desktoptest {
namespace {

constexpr uint32_t kGiveUpMs = 10000;

SysTrayTextRecord Texts() {
  SysTrayTextRecord t{};
  t.size = sizeof t;
  t.hoverText = TXT("Printers");
  t.defaultUrl = TXT("http://127.0.0.1:1/");
  t.menuTurnOffAlertsText = TXT("Alerts o&ff");
  t.menuTurnOffAlertsUrl = TXT("http://127.0.0.1:1/off");
  t.menuExit = TXT("E&xit");
  t.okButtonText = TXT("&Yup");
  t.cancelButtonText = TXT("&Nah");
  return t;
}

class DesktopUiModule : public ::testing::Test {
 protected:
  void TearDown() override {
    ended.reset();
    plShutdown();
    StopDesktop(&d, HasFailure());
  }
  // NAME=value entries, put back at the end of the test.
  void UseEnvironment(const std::vector<std::string>& entries) { env_.SetEntries(entries); }
  void UseBus(const std::string& address) {
    UseEnvironment({"DBUS_SESSION_BUS_ADDRESS=" + address});
  }
  // Starts the alert UI on a bus of its own with nothing else on it: its end
  // handle, not signalled yet, and the tray item's bus name.
  void StartAlone(const std::string& tag) {
    std::string why;
    ASSERT_TRUE(StartBus(&d, tag, &why)) << why;
    UseEnvironment(DesktopEnvironment(d));
    intptr_t value = plInit(&texts);
    ASSERT_GT(value, 0);
    ended.reset(plat::WrapModuleHandle(value));
    ASSERT_TRUE(ended);
    EXPECT_EQ(plat::WaitForSingleObject(ended.get(), 0), plat::kWaitTimeout);
    item = WaitForNameLike(d.probe, "org.kde.StatusNotifierItem-", kDesktopWaitMs);
    ASSERT_FALSE(item.empty());
  }
  SysTrayTextRecord texts = Texts();
  plat::ScopedModuleWaitable ended;
  std::string item;
  Desktop d;

 private:
  EnvGuard env_;
};

TEST_F(DesktopUiModule, WithoutASessionBusNothingStartsAndNothingWaits) {
  UseBus("unix:path=/nonexistent/pelorin-test/bus");
  EXPECT_EQ(plInit(&texts), 0);
  EXPECT_EQ(plStartupDialog(&texts), -1);
  AlertRecord alert{};
  alert.alertId = 3;
  EXPECT_EQ(plShow(3, &alert), 0);
  EXPECT_EQ(plRetract(3), 0);
  EXPECT_EQ(plChangeSysTrayIcon(0), 0);
  EXPECT_EQ(plShutdown(), 0) << "the last choice was alerts off";
}

TEST_F(DesktopUiModule, ABusThatNeverAnswersIsGivenUp) {
  // The listener accepts connections into its backlog and never says a word.
  scenario::Listener silent;
  ASSERT_TRUE(scenario::StartListener(&silent));
  UseBus("tcp:host=127.0.0.1,port=" + std::to_string(silent.port));
  uint64_t start = plat::GetTickCount();
  EXPECT_EQ(plInit(&texts), 0);
  EXPECT_EQ(plStartupDialog(&texts), -1);
  EXPECT_LT(plat::GetTickCount() - start, kGiveUpMs);
  scenario::StopListener(&silent);
}

TEST_F(DesktopUiModule, ExitInTheMenuEndsTheUiAndPlInitStartsItAfresh) {
  if (!MissingPrograms().empty()) GTEST_SKIP() << "not on this machine: " << MissingPrograms();
  // Without a watcher and a notification server the item is still served, and an
  // alert neither fails nor waits.
  ASSERT_NO_FATAL_FAILURE(StartAlone("module"));
  AlertRecord alert{};
  alert.caption = TXT("Nobody shows this");
  EXPECT_EQ(plShow(1, &alert), 0);

  std::vector<MenuLine> menu;
  ASSERT_TRUE(MenuLines(d.probe, item, &menu));
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[1].label, "Alerts o_ff");
  EXPECT_TRUE(menu[2].separator);
  EXPECT_EQ(menu[3].label, "E_xit");
  ASSERT_TRUE(ClickMenu(d.probe, item, menu[1].id));
  EXPECT_EQ(WaitForOpened(d, 1, kDesktopWaitMs),
            std::vector<std::string>{"http://127.0.0.1:1/off"});
  EXPECT_EQ(plat::WaitForSingleObject(ended.get(), 0), plat::kWaitTimeout);
  ASSERT_TRUE(ClickMenu(d.probe, item, menu[3].id));
  EXPECT_EQ(plat::WaitForSingleObject(ended.get(), kDesktopWaitMs), plat::kWaitObject0);
  EXPECT_EQ(plShutdown(), 0) << "alerts were turned off in the menu";
  ended.reset();

  plChangeSysTrayIcon(1);
  intptr_t value = plInit(&texts);
  ASSERT_GT(value, 0);
  ended.reset(plat::WrapModuleHandle(value));
  EXPECT_EQ(plat::WaitForSingleObject(ended.get(), 200), plat::kWaitTimeout);
  EXPECT_EQ(plShutdown(), 1);
  EXPECT_EQ(plat::WaitForSingleObject(ended.get(), 0), plat::kWaitObject0);
}

TEST_F(DesktopUiModule, TheEndOfTheSessionBusEndsTheUi) {
  if (!MissingPrograms().empty()) GTEST_SKIP() << "not on this machine: " << MissingPrograms();
  ASSERT_NO_FATAL_FAILURE(StartAlone("busend"));
  StopDesktop(&d, false);
  d = Desktop{};
  EXPECT_EQ(plat::WaitForSingleObject(ended.get(), kDesktopWaitMs), plat::kWaitObject0);
  EXPECT_EQ(plShutdown(), 1);
}

}  // namespace
}  // namespace desktoptest
