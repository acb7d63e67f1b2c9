/*
 * Brings up a private desktop around each client test and takes it down again. SetUp starts the
 * bus first, then the parts chosen by the fixture's flags, and passes their environment to the
 * client's world before the test body runs. The helpers then drive the client through a scripted
 * server connection, and TearDown stops what `desktop` holds.
 */
#include "tests/desktopui/desktop_scenario.h"

#include "modules/statusd/replies.h"
#include "platform/clock.h"
#include "platform/testing/scratch.h"

namespace desktoptest {
namespace pt = plat::testing;

void DesktopScenario::SetUp() {
  std::string missing = MissingPrograms();
  if (!missing.empty()) GTEST_SKIP() << "not on this machine: " << missing;
  scenario::ClientScenario::SetUp();
  // An ASSERT in the base SetUp returns from that function alone, so its failure has to be looked
  // up here.
  if (HasFatalFailure()) return;
  std::string why;
  std::string tag = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  tag = tag.substr(0, 16);
  for (char& ch : tag) {
    // Parameterised tests have a slash in their names: Foo/3 becomes Foo-3.
    if (ch == '/') ch = '-';
  }
  ASSERT_TRUE(StartBus(&desktop, tag, &why)) << why;
  if (withScreen) {
    ASSERT_TRUE(StartScreen(&desktop, &why)) << why;
  }
  if (withDunst) {
    ASSERT_TRUE(StartDunst(&desktop, &why)) << why;
  }
  if (withWatcher) {
    ASSERT_TRUE(StartWatcher(&desktop, &why)) << why;
  }
  world.extraEnvironment = DesktopEnvironment(desktop);
  UseSettings({scenario::Text("UIModuleName", "desktopui.dll")});
}

void DesktopScenario::TearDown() {
  scenario::ClientScenario::TearDown();
  // HasFailure() is asked after the base has finished, so a failure recorded during its TearDown
  // counts too.
  StopDesktop(&desktop, HasFailure());
}

pt::Child* DesktopScenario::StartAuto() {
  return Start({"/auto", scenario::Address(server.port)});
}

void DesktopScenario::ConnectWithUi(scenario::Connection* c) {
  Connect(c);
  ASSERT_TRUE(scenario::SendBytes(*c, statusd::SysTrayTextReply()));
}

void DesktopScenario::AnswerIconRequest(scenario::Connection& c, const std::string& driver) {
  scenario::Message request;
  ASSERT_TRUE(scenario::ReadMessage(c, &request, scenario::kWaitMs));
  ASSERT_EQ(request.raw, "GET ICON\r\nType=BMP\r\nDriverName=" + driver + "\r\n\r\n");
  ASSERT_TRUE(scenario::SendBytes(c, statusd::IconReply(driver)));
}

std::string DesktopScenario::RegisteredItem() {
  auto lines = WaitForOutputLines(desktop.watcher, "registered ", 1, kDesktopWaitMs);
  // The prefix "registered " is 11 characters long, so the rest is the name; no line in time gives
  // an empty string.
  return lines.empty() ? "" : lines[0].substr(11);
}

bool DesktopScenario::WaitForRegistry(const std::string& text) {
  uint64_t deadline = plat::GetTickCount() + kDesktopWaitMs;
  while (pt::ReadWholeFile(world.registryFile).find(text) == std::string::npos) {
    if (plat::GetTickCount() >= deadline) return false;
    plat::Sleep(20);
  }
  return true;
}

uint32_t IconColour(const std::string& driver) {
  std::vector<uint8_t> bmp = statusd::MakeIconBmp(driver);
  // The middle pixel of a 16x16 image of 24 bits after the 54 bytes of headers.
  size_t at = 54 + (8 * 16 + 8) * 3;
  // Blue is stored first: `at` is 462, so blue is byte 462, green 463 and red 464.
  return uint32_t{bmp[at + 2]} << 16 | uint32_t{bmp[at + 1]} << 8 | bmp[at];
}

}  // namespace desktoptest
