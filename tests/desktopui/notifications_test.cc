// Alerts from the server as dunst shows them: summary, body, urgency, the driver
// icon on the screen, the links as actions, and RETRACT closing the notification.
#include <gmock/gmock.h>

#include <filesystem>

#include "platform/clock.h"
#include "tests/desktopui/desktop_scenario.h"
#include "tests/desktopui/screen.h"

namespace desktoptest {
namespace {

using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

class DesktopUiNotifications : public DesktopScenario {
 protected:
  DesktopUiNotifications() { withWatcher = false; }
};

// Waits until the icon's colour covers at least `pixels` of the screen.
bool WaitForColour(const Desktop& d, uint32_t colour, size_t pixels, Screen* screen) {
  uint64_t deadline = plat::GetTickCount() + kDesktopWaitMs;
  while (!ReadScreen(d.screenFile, screen) || CountColour(*screen, colour) < pixels) {
    if (plat::GetTickCount() >= deadline) return false;
    plat::Sleep(20);
  }
  return true;
}

// The whole screen, and the notification alone, for a person to look at.
void KeepScreenshots(const Screen& screen, const std::string& name) {
  std::filesystem::create_directories(SCREENSHOT_DIR);
  std::string whole = std::string(SCREENSHOT_DIR) + "/" + name + "-screen.png";
  std::string part = std::string(SCREENSHOT_DIR) + "/" + name + ".png";
  int x, y, w, h;
  Painted(screen, &x, &y, &w, &h);
  const int margin = 8;
  EXPECT_TRUE(WritePng(screen, whole));
  EXPECT_TRUE(WritePng(Crop(screen, x - margin, y - margin, w + 2 * margin, h + 2 * margin), part));
  std::cout << "screenshots: " << whole << " " << part << "\n";
}

TEST_F(DesktopUiNotifications, AnAlertIsShownWithItsIconAndLinksAndRetractClosesIt) {
  auto* client = StartAuto();
  scenario::Connection c;
  ConnectWithUi(&c);
  ASSERT_TRUE(scenario::SendBytes(c,
                                  "ALERT SHOW\r\nId=7\r\nSeverity=ERROR\r\nNotifyBy=POP-UP\r\n"
                                  "PrinterName=Office\r\nDriverName=Laser 5\r\n"
                                  "Caption=Paper jam in Office\r\n"
                                  "ShortDescription=Tray 2 is jammed\r\n"
                                  "LongDescription=Open door B & take out the sheet.\r\n"
                                  "AlertURLText=What to do\r\n"
                                  "AlertURL=http://127.0.0.1:5226/jam\r\n"
                                  "OrderSuppliesURLText=Order paper\r\n"
                                  "OrderSuppliesURL=http://127.0.0.1:5226/order\r\n"
                                  "HelpURL=http://127.0.0.1:5226/help\r\n\r\n"));
  AnswerIconRequest(c, "Laser 5");

  auto shown = WaitForShown(desktop, 1, kDesktopWaitMs);
  ASSERT_EQ(shown.size(), 1u) << Output(client);
  EXPECT_EQ(shown[0].app, "Pelorin");
  EXPECT_EQ(shown[0].summary, "Paper jam in Office");
  // This dunst reads markup, so the module escaped the body.
  EXPECT_EQ(shown[0].body, "Tray 2 is jammed\nOpen door B &amp; take out the sheet.");
  EXPECT_EQ(shown[0].urgency, "CRITICAL");
  EXPECT_EQ(DisplayedCount(desktop), 1);

  // The driver icon is drawn: dunst scales the 16 pixels square to 32.
  Screen screen;
  EXPECT_TRUE(WaitForColour(desktop, IconColour("Laser 5"), 16 * 16, &screen))
      << "the icon's colour covers " << CountColour(screen, IconColour("Laser 5")) << " pixels";
  KeepScreenshots(screen, "alert");

  std::vector<std::string> offered =
      ChooseInContextMenu(desktop, "#Order paper (Paper jam in Office)");
  // dunst lists the default action (a click on the notification) as well.
  EXPECT_THAT(offered,
              UnorderedElementsAre(StartsWith("#What to do (Paper jam in Office) [2,default]"),
                                   StartsWith("#What to do (Paper jam in Office) [2,alert]"),
                                   StartsWith("#Order paper (Paper jam in Office)"),
                                   StartsWith("#http://127.0.0.1:5226/help (")));
  EXPECT_EQ(WaitForOpened(desktop, 1, kDesktopWaitMs),
            std::vector<std::string>{"http://127.0.0.1:5226/order"});
  // A click on the notification opens the alert's own link.
  ASSERT_TRUE(Dunstctl(desktop, {"action", "0"}));
  EXPECT_EQ(WaitForOpened(desktop, 2, kDesktopWaitMs).back(), "http://127.0.0.1:5226/jam");

  ASSERT_TRUE(scenario::SendBytes(c, "ALERT RETRACT\r\nId=7\r\n\r\n"));
  EXPECT_TRUE(WaitForDisplayedCount(desktop, 0, kDesktopWaitMs)) << DisplayedCount(desktop);
  ASSERT_TRUE(scenario::SendBytes(c, "QUIT\r\n"));
  scenario::CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
}

TEST_F(DesktopUiNotifications, SeveritiesBecomeUrgenciesAndAnAlertShownAgainIsReplaced) {
  auto* client = StartAuto();
  scenario::Connection c;
  ConnectWithUi(&c);
  ASSERT_TRUE(scenario::SendBytes(c,
                                  "ALERT SHOW\r\nId=1\r\nSeverity=WARNING\r\nCaption=Toner low\r\n"
                                  "ShortDescription=Black toner: 10%\r\n\r\n"
                                  "ALERT SHOW\r\nId=2\r\nSeverity=NOTIFICATION\r\n"
                                  "PrinterName=Hall\r\nLongDescription=Ready again\r\n\r\n"
                                  "ALERT SHOW\r\nId=3\r\nSeverity=MAINTENANCE\r\n"
                                  "Caption=Service due\r\n\r\n"));
  auto shown = WaitForShown(desktop, 3, kDesktopWaitMs);
  ASSERT_EQ(shown.size(), 3u) << Output(client);
  EXPECT_EQ(shown[0].summary, "Toner low");
  EXPECT_EQ(shown[0].body, "Black toner: 10%");
  EXPECT_EQ(shown[0].urgency, "NORMAL");
  EXPECT_EQ(shown[1].summary, "Hall") << "no caption: the printer's name";
  EXPECT_EQ(shown[1].body, "Ready again");
  EXPECT_EQ(shown[1].urgency, "LOW");
  EXPECT_EQ(shown[2].summary, "Service due");
  EXPECT_EQ(shown[2].urgency, "NORMAL");

  ASSERT_TRUE(scenario::SendBytes(c,
                                  "ALERT SHOW\r\nId=1\r\nSeverity=ERROR\r\nCaption=Toner out\r\n"
                                  "\r\nALERT RETRACT\r\nId=3\r\n\r\n"));
  shown = WaitForShown(desktop, 4, kDesktopWaitMs);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[3].summary, "Toner out");
  EXPECT_EQ(shown[3].urgency, "CRITICAL");
  EXPECT_TRUE(WaitForDisplayedCount(desktop, 2, kDesktopWaitMs)) << DisplayedCount(desktop);
  ASSERT_TRUE(scenario::SendBytes(c, "QUIT\r\n"));
  scenario::CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  // At its end the alert UI closes what it showed.
  EXPECT_TRUE(WaitForDisplayedCount(desktop, 0, kDesktopWaitMs)) << DisplayedCount(desktop);
}

// Another program on the bus sends the server's signals for the alert's
// notification: the module takes the server's alone. A link with a control
// byte never becomes an action.
TEST_F(DesktopUiNotifications, SignalsFromAnyoneButTheServerAndLinksWithControlBytesAreIgnored) {
  auto* client = StartAuto();
  scenario::Connection c;
  ConnectWithUi(&c);
  ASSERT_TRUE(scenario::SendBytes(c,
                                  "ALERT SHOW\r\nId=4\r\nCaption=Door open\r\n"
                                  "AlertURL=http://127.0.0.1:5226/door\r\n"
                                  "OrderSuppliesURLText=Order\r\n"
                                  "OrderSuppliesURL=http://127.0.0.1:5226/order\r\n"
                                  "DeviceStatusURLText=Escape\r\n"
                                  "DeviceStatusURL=http://127.0.0.1:5226/\x1b]2;x\x07\r\n"
                                  "HelpURLText=Control\r\n"
                                  "HelpURL=http://127.0.0.1:5226/\x01help\r\n\r\n"));
  auto shown = WaitForShown(desktop, 1, kDesktopWaitMs);
  ASSERT_EQ(shown.size(), 1u) << Output(client);
  ASSERT_NE(shown[0].id, 0u);

  ASSERT_TRUE(
      ForgeNotificationSignal(desktop.probe, "ActionInvoked", shown[0].id, "order-supplies"));
  ASSERT_TRUE(ForgeNotificationSignal(desktop.probe, "NotificationClosed", shown[0].id, nullptr));
  // The server's own click comes after the forged ones: had the forged close been
  // taken, it would open nothing; had the forged action, the order page would open.
  const std::string id = std::to_string(shown[0].id);
  EXPECT_THAT(ChooseInContextMenu(desktop, ",default]"),
              UnorderedElementsAre("#http://127.0.0.1:5226/door (Door open) [" + id + ",default]",
                                   "#http://127.0.0.1:5226/door (Door open) [" + id + ",alert]",
                                   "#Order (Door open) [" + id + ",order-supplies]"));
  EXPECT_EQ(WaitForOpened(desktop, 1, kDesktopWaitMs),
            std::vector<std::string>{"http://127.0.0.1:5226/door"});
  ASSERT_TRUE(scenario::SendBytes(c, "QUIT\r\n"));
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  EXPECT_EQ(WaitForOpened(desktop, 2, 0).size(), 1u);
}

// The notification server ends and another takes its name: the alerts go to the
// new one, and its signals are the ones taken.
TEST_F(DesktopUiNotifications, AServerThatRestartsIsFollowed) {
  auto* client = StartAuto();
  scenario::Connection c;
  ConnectWithUi(&c);
  ASSERT_TRUE(scenario::SendBytes(c, "ALERT SHOW\r\nId=1\r\nCaption=Before\r\n\r\n"));
  ASSERT_EQ(WaitForShown(desktop, 1, kDesktopWaitMs).size(), 1u) << Output(client);

  plat::testing::ReleaseChild(desktop.dunst);
  desktop.dunst = nullptr;
  // A new server that asks for the name before the bus has let it go gives up.
  ASSERT_TRUE(WaitForNoOwner(desktop.probe, "org.freedesktop.Notifications", kDesktopWaitMs));
  std::string why;
  ASSERT_TRUE(StartDunst(&desktop, &why)) << why;
  ASSERT_TRUE(scenario::SendBytes(c,
                                  "ALERT SHOW\r\nId=2\r\nCaption=After\r\n"
                                  "AlertURL=http://127.0.0.1:5226/after\r\n\r\n"));
  auto shown = WaitForShown(desktop, 2, kDesktopWaitMs);
  ASSERT_EQ(shown.size(), 2u) << Output(client);
  EXPECT_EQ(shown[1].summary, "After");
  ASSERT_TRUE(Dunstctl(desktop, {"action", "0"}));
  EXPECT_EQ(WaitForOpened(desktop, 1, kDesktopWaitMs),
            std::vector<std::string>{"http://127.0.0.1:5226/after"});
  ASSERT_TRUE(scenario::SendBytes(c, "QUIT\r\n"));
  scenario::CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
}

}  // namespace
}  // namespace desktoptest
