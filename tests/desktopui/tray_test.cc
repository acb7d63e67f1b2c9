// The tray icon as a StatusNotifierItem: registered with the watcher, the hover
// text as its tooltip, the alerts' state as its icon, and its menu acting on the
// alerts and on the alert UI; without a watcher the client runs without it.
#include <gmock/gmock.h>

#include <filesystem>

#include "modules/statusd/replies.h"
#include "platform/clock.h"
#include "tests/desktopui/desktop_scenario.h"
#include "tests/desktopui/screen.h"

namespace desktoptest {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";

// What a host that draws the item's own pictures draws, by size.
std::vector<int32_t> Sizes(const std::vector<Pixmap>& pixmaps) {
  std::vector<int32_t> sizes;
  for (const Pixmap& p : pixmaps) {
    EXPECT_EQ(p.width, p.height);
    EXPECT_EQ(p.argb.size(), static_cast<size_t>(p.width) * p.height * 4) << p.width;
    size_t opaque = 0;
    for (size_t i = 0; i < p.argb.size(); i += 4)
      opaque += p.argb[i] == 0xFF;
    EXPECT_GT(opaque, p.argb.size() / 4 / 2) << "a picture of " << p.width << " px is blank";
    sizes.push_back(p.width);
  }
  return sizes;
}

// The pictures as a panel would show them, on a dark panel, each size beside the
// next, written for a person to look at.
void KeepTrayPicture(const std::vector<Pixmap>& pixmaps, const std::string& name) {
  constexpr uint32_t kPanel = 0x303438;
  Screen panel;
  panel.width = 8;
  panel.height = 64;
  for (const Pixmap& p : pixmaps)
    panel.width += p.width + 8;
  panel.rgb.assign(static_cast<size_t>(panel.width) * panel.height * 3, 0);
  for (size_t i = 0; i < panel.rgb.size(); i += 3) {
    panel.rgb[i] = kPanel >> 16;
    panel.rgb[i + 1] = (kPanel >> 8) & 0xFF;
    panel.rgb[i + 2] = kPanel & 0xFF;
  }
  int left = 8;
  for (const Pixmap& p : pixmaps) {
    int top = (panel.height - p.height) / 2;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const uint8_t* argb = &p.argb[(static_cast<size_t>(y) * p.width + x) * 4];
        uint8_t* out = &panel.rgb[(static_cast<size_t>(top + y) * panel.width + left + x) * 3];
        for (int c = 0; c < 3; ++c)
          out[c] = static_cast<uint8_t>((argb[1 + c] * argb[0] + out[c] * (255 - argb[0])) / 255);
      }
    }
    left += p.width + 8;
  }
  std::filesystem::create_directories(SCREENSHOT_DIR);
  std::string path = std::string(SCREENSHOT_DIR) + "/" + name + ".png";
  EXPECT_TRUE(WritePng(panel, path));
  std::cout << "tray picture: " << path << "\n";
}

class DesktopUiTray : public DesktopScenario {
 protected:
  DesktopUiTray() {
    withScreen = false;
    withDunst = false;
  }
  std::string Icon(const std::string& item) {
    std::string name;
    StringProperty(desktop.probe, item, kItemPath, kItemInterface, "IconName", &name);
    return name;
  }
  // Waits until the item's icon is the one named.
  bool WaitForIcon(const std::string& item, const std::string& name) {
    uint64_t deadline = plat::GetTickCount() + kDesktopWaitMs;
    while (Icon(item) != name) {
      if (plat::GetTickCount() >= deadline) return false;
      plat::Sleep(20);
    }
    return true;
  }
  std::string Menu(const std::string& item) {
    std::vector<MenuLine> lines;
    if (!MenuLines(desktop.probe, item, &lines)) return "(no menu)";
    std::string out;
    for (const MenuLine& l : lines) {
      out += std::to_string(l.id) + (l.separator ? "-" : ":" + l.label) +
             (l.enabled ? "" : "(off)") + " ";
    }
    return out;
  }
};

TEST_F(DesktopUiTray, TheItemShowsTheHoverTextAndItsMenuSwitchesTheAlerts) {
  auto* client = StartAuto();
  scenario::Connection c;
  ConnectWithUi(&c);
  std::string item = RegisteredItem();
  ASSERT_FALSE(item.empty()) << Output(client);
  std::string title;
  EXPECT_TRUE(ToolTipTitle(desktop.probe, item, &title));
  EXPECT_EQ(title, "Pelorin \xE2\x80\x93 printer status");
  // The themed name is a hint; the item's own pictures draw in any theme.
  EXPECT_EQ(Icon(item), "printer");
  std::vector<Pixmap> on;
  ASSERT_TRUE(IconPixmaps(desktop.probe, item, &on));
  EXPECT_EQ(Sizes(on), (std::vector<int32_t>{16, 22, 32, 48}));
  KeepTrayPicture(on, "tray-on");
  EXPECT_EQ(Menu(item),
            "1:_Open printer status 2:Turn alerts _on(off) 3:Turn alerts o_ff 4- 5:E_xit ");

  ASSERT_TRUE(scenario::SendBytes(c, "ALERTS_ON_OFF OFF\r\n"));
  // No theme has a name for alerts off everywhere: the pictures alone show it.
  EXPECT_TRUE(WaitForIcon(item, "")) << Icon(item);
  std::vector<Pixmap> off;
  ASSERT_TRUE(IconPixmaps(desktop.probe, item, &off));
  EXPECT_EQ(Sizes(off), (std::vector<int32_t>{16, 22, 32, 48}));
  for (size_t i = 0; i < on.size() && i < off.size(); ++i)
    EXPECT_NE(on[i].argb, off[i].argb) << "the " << on[i].width << " px pictures are the same";
  KeepTrayPicture(off, "tray-off");
  EXPECT_EQ(Menu(item),
            "1:_Open printer status 2:Turn alerts _on 3:Turn alerts o_ff(off) 4- 5:E_xit ");

  // The user turns alerts on again: the server's page for it opens, the icon follows.
  ASSERT_TRUE(ClickMenu(desktop.probe, item, 2));
  EXPECT_EQ(WaitForOpened(desktop, 1, kDesktopWaitMs),
            std::vector<std::string>{"http://127.0.0.1:5226/alerts/on"});
  EXPECT_TRUE(WaitForIcon(item, "printer")) << Icon(item);
  ASSERT_TRUE(ClickMenu(desktop.probe, item, 1));
  EXPECT_EQ(WaitForOpened(desktop, 2, kDesktopWaitMs).back(), "http://127.0.0.1:5226/");

  // Later tray texts replace the tooltip and the menu.
  ASSERT_TRUE(scenario::SendBytes(c,
                                  "SYSTRAY_TEXT\r\nHoverText=Two printers\r\n"
                                  "MenuExit=&Quit\r\n\r\n"));
  uint64_t deadline = plat::GetTickCount() + kDesktopWaitMs;
  while (ToolTipTitle(desktop.probe, item, &title) && title != "Two printers" &&
         plat::GetTickCount() < deadline) {
    plat::Sleep(20);
  }
  EXPECT_EQ(title, "Two printers");
  EXPECT_EQ(Menu(item), "5:_Quit ");
  ASSERT_TRUE(scenario::SendBytes(c, "QUIT\r\n"));
  scenario::CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
}

TEST_F(DesktopUiTray, ExitInTheMenuEndsTheClientWithExitwUiAndKeepsTheChoice) {
  UseSettings({scenario::Number("ExitwUI", 1)});
  auto* client = StartAuto();
  scenario::Connection c;
  ConnectWithUi(&c);
  std::string item = RegisteredItem();
  ASSERT_FALSE(item.empty()) << Output(client);

  ASSERT_TRUE(ClickMenu(desktop.probe, item, 3));
  EXPECT_EQ(WaitForOpened(desktop, 1, kDesktopWaitMs),
            std::vector<std::string>{"http://127.0.0.1:5226/alerts/off"});
  ASSERT_TRUE(ClickMenu(desktop.probe, item, 5));
  EXPECT_TRUE(scenario::WaitPeerClosed(c, scenario::kWaitMs)) << "the client kept the connection";
  scenario::CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  // The alert UI ended with alerts off: the client keeps that choice.
  EXPECT_TRUE(WaitForRegistry("\"UIEnabled\"=dword:00000000"));
}

// The watcher ends and another takes its name: the item is registered with it.
TEST_F(DesktopUiTray, AWatcherThatRestartsIsGivenTheItemAgain) {
  auto* client = StartAuto();
  scenario::Connection c;
  ConnectWithUi(&c);
  std::string item = RegisteredItem();
  ASSERT_FALSE(item.empty()) << Output(client);
  plat::testing::ReleaseChild(desktop.watcher);
  desktop.watcher = nullptr;
  std::string why;
  ASSERT_TRUE(StartWatcher(&desktop, &why)) << why;
  EXPECT_EQ(RegisteredItem(), item) << Output(client);
  ASSERT_TRUE(scenario::SendBytes(c, "QUIT\r\n"));
  scenario::CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
}

class DesktopUiNoWatcher : public DesktopScenario {
 protected:
  DesktopUiNoWatcher() { withWatcher = false; }
};

TEST_F(DesktopUiNoWatcher, TheClientRunsWithoutATrayAndSaysSoOnce) {
  auto* client = StartAuto();
  scenario::Connection c;
  ConnectWithUi(&c);
  ASSERT_TRUE(scenario::SendBytes(c, "ALERT SHOW\r\nId=1\r\nCaption=First\r\n\r\n"));
  ASSERT_EQ(WaitForShown(desktop, 1, kDesktopWaitMs).size(), 1u) << Output(client);

  // The user ends the alert UI (the item is still served, only no host shows it)
  // and the next tray texts start it again: the notice is not repeated.
  std::string item = WaitForNameLike(desktop.probe, "org.kde.StatusNotifierItem-", kDesktopWaitMs);
  ASSERT_FALSE(item.empty());
  ASSERT_TRUE(ClickMenu(desktop.probe, item, 5));
  uint64_t deadline = plat::GetTickCount() + kDesktopWaitMs;
  while (WaitForOwner(desktop.probe, item, 0) && plat::GetTickCount() < deadline)
    plat::Sleep(20);
  ASSERT_TRUE(scenario::SendBytes(c, statusd::SysTrayTextReply()));
  ASSERT_TRUE(scenario::SendBytes(c, "ALERT SHOW\r\nId=2\r\nCaption=Second\r\n\r\n"));
  auto shown = WaitForShown(desktop, 2, kDesktopWaitMs);
  ASSERT_EQ(shown.size(), 2u) << Output(client);
  EXPECT_EQ(shown[1].summary, "Second");
  ASSERT_TRUE(scenario::SendBytes(c, "QUIT\r\n"));
  scenario::CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  std::string errors = plat::testing::ChildErrors(client);
  size_t first = errors.find("running without a tray icon");
  EXPECT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find("running without a tray icon", first + 1), std::string::npos) << errors;
}

}  // namespace
}  // namespace desktoptest
