// Alerts through the recording alert UI module: the tray texts that initialise it,
// the icon requested with GET ICON and delivered with BINARY, the end of the
// alert UI with ExitwUI set, alerts among a large registry, and the start-up
// answer of a user who may not write the machine's registry.
#include <filesystem>

#include "platform/testing/other_user.h"
#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

const char* const kSysTray = "SYSTRAY_TEXT\r\nHoverText=Printers\r\nMenuExit=E&xit\r\n\r\n";

class Alerts : public ClientScenario {
 protected:
  void SetUp() override {
    ClientScenario::SetUp();
    UseTwoPrinters();
  }
  // Connects and initialises the alert UI.
  void ConnectWithUi(Connection* c) {
    Connect(c);
    ASSERT_TRUE(SendBytes(*c, kSysTray));
    auto init = WaitForLogLines(world, "plInit ", 1, kWaitMs);
    ASSERT_EQ(init.size(), 1u) << plat::testing::ReadWholeFile(world.recordLog);
    EXPECT_NE(init[0].find("hoverText=\"Printers\""), std::string::npos) << init[0];
    EXPECT_NE(init[0].find("okButtonText=\"&Yup\""), std::string::npos) << init[0];
    EXPECT_NE(init[0].find("-> handle"), std::string::npos) << init[0];
  }
};

TEST_F(Alerts, AnAlertWaitsForItsIconAndIsShownWithIt) {
  auto* client = Start();
  Connection c;
  ConnectWithUi(&c);

  ASSERT_TRUE(SendBytes(c,
                        "ALERT SHOW\r\nId=7\r\nSeverity=WARNING\r\nNotifyBy=POP-UP\r\n"
                        "PrinterName=Alpha\r\nDriverName=Alpha Driver\r\n"
                        "ShortDescription=Paper low\r\nCaption=Tray 2\r\n\r\n"));
  Message request;
  ASSERT_TRUE(ReadMessage(c, &request, kWaitMs));
  EXPECT_EQ(request.raw, "GET ICON\r\nType=BMP\r\nDriverName=Alpha Driver\r\n\r\n");
  EXPECT_TRUE(WaitForLogLines(world, "plShow ", 1, 300).empty()) << "shown before its icon";

  // Two chunks make one icon of five bytes; the empty line ends the sequence.
  ASSERT_TRUE(SendBytes(c, "BINARY 3\r\nabcBINARY 2\r\nde\r\n"));
  auto shown = WaitForLogLines(world, "plShow ", 1, kWaitMs);
  ASSERT_EQ(shown.size(), 1u);
  for (const char* field :
       {"plShow id=7 ", "severity=1 ", "isError=0 ", "popUp=1 ", "sysTray=0 ",
        "printerName=\"Alpha\" ", "driverName=\"Alpha Driver\" ", "portName=null ",
        "shortDescription=\"Paper low\" ", "caption=\"Tray 2\" ", "iconLength=5 ",
        ",head:6162636465 ", "alertId=7 "}) {
    EXPECT_NE(shown[0].find(field), std::string::npos) << field << " in " << shown[0];
  }

  // The icon is cached: the next alert for the driver is shown at once, without a
  // request; an alert without a driver has no icon.
  ASSERT_TRUE(SendBytes(c,
                        "ALERT SHOW\r\nId=8\r\nSeverity=ERROR\r\nDriverName=Alpha Driver\r\n\r\n"
                        "ALERT SHOW\r\nId=9\r\n\r\n"
                        "ALERT RETRACT\r\nId=8\r\n\r\n"));
  shown = WaitForLogLines(world, "plShow ", 3, kWaitMs);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_NE(shown[1].find("plShow id=8 "), std::string::npos) << shown[1];
  EXPECT_NE(shown[1].find("severity=0 isError=1 "), std::string::npos) << shown[1];
  EXPECT_NE(shown[1].find("iconLength=5 "), std::string::npos) << shown[1];
  EXPECT_NE(shown[2].find("plShow id=9 "), std::string::npos) << shown[2];
  EXPECT_NE(shown[2].find("iconLength=0 iconBytes=null "), std::string::npos) << shown[2];
  EXPECT_EQ(WaitForLogLines(world, "plRetract id=8", 1, kWaitMs).size(), 1u);

  ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
  std::string rest;
  EXPECT_TRUE(WaitPeerClosed(c, kWaitMs, &rest));
  EXPECT_EQ(rest, "") << "sent after the cached icon";
  CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
}

TEST_F(Alerts, AlertsOnOffReachTheTrayIcon) {
  Start();
  Connection c;
  ConnectWithUi(&c);
  ASSERT_TRUE(SendBytes(c, "ALERTS_ON_OFF OFF\r\nALERTS_ON_OFF ON\r\n"));
  auto calls = WaitForLogLines(world, "plChangeSysTrayIcon", 2, kWaitMs);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "plChangeSysTrayIcon on=0 -> 0");
  EXPECT_EQ(calls[1], "plChangeSysTrayIcon on=1 -> 0");
}

// A module whose plInit gives a descriptor that is not open has failed to
// initialise: nothing waits on it, so the connection goes on.
TEST_F(Alerts, AnInitResultThatIsNoOpenDescriptorIsAFailedInit) {
  world.extraEnvironment.push_back("RECORDUI_INIT_RESULT=999");
  auto* client = Start();
  Connection c;
  Connect(&c);
  ASSERT_TRUE(SendBytes(c, kSysTray));
  auto init = WaitForLogLines(world, "plInit ", 1, kWaitMs);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_NE(init[0].find("-> 999"), std::string::npos) << init[0];
  EXPECT_FALSE(WaitPeerClosed(c, 500)) << "the connection ended after plInit";
  // Without an initialised UI the alert is consumed and not shown.
  ASSERT_TRUE(SendBytes(c, "ALERT SHOW\r\nId=3\r\n\r\nALERTS_ON_OFF ON\r\nQUIT\r\n"));
  EXPECT_TRUE(WaitPeerClosed(c, kWaitMs));
  CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  EXPECT_TRUE(WaitForLogLines(world, "plShow", 1, 0).empty());
  EXPECT_TRUE(WaitForLogLines(world, "plChangeSysTrayIcon", 1, 0).empty());
}

TEST_F(Alerts, TheEndOfTheAlertUiEndsTheClientWithExitwUi) {
  std::string end = world.dir + "/ui-ended";
  world.extraEnvironment.push_back("RECORDUI_END=" + end);
  UseSettings({Number("ExitwUI", 1)});
  auto* client = Start();
  Connection c;
  ConnectWithUi(&c);

  ASSERT_TRUE(plat::testing::WriteWholeFile(end, "x"));
  EXPECT_TRUE(WaitPeerClosed(c, kWaitMs)) << "the client kept the connection";
  CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  EXPECT_FALSE(WaitForLogLines(world, "plShutdown", 1, 0).empty());
  EXPECT_FALSE(ConnectionPending(server, 0));
}

TEST_F(Alerts, TheEndOfTheAlertUiWithoutExitwUiKeepsTheConnection) {
  std::string end = world.dir + "/ui-ended";
  world.extraEnvironment.push_back("RECORDUI_END=" + end);
  world.extraEnvironment.push_back("RECORDUI_SHUTDOWN_RESULT=0");
  auto* client = Start();
  Connection c;
  ConnectWithUi(&c);

  ASSERT_TRUE(plat::testing::WriteWholeFile(end, "x"));
  EXPECT_EQ(WaitForLogLines(world, "plShutdown", 1, kWaitMs).size(), 1u);
  // plShutdown gave 0: alerts are off from now on, in the registry too.
  uint64_t deadline = plat::GetTickCount() + kWaitMs;
  std::string registry;
  while ((registry = plat::testing::ReadWholeFile(world.registryFile))
                 .find("\"UIEnabled\"=dword:00000000") == std::string::npos &&
         plat::GetTickCount() < deadline) {
    plat::Sleep(20);
  }
  EXPECT_NE(registry.find("\"UIEnabled\"=dword:00000000"), std::string::npos) << registry;
  Message m;
  EXPECT_FALSE(ReadMessage(c, &m, 500)) << m.raw;
  EXPECT_FALSE(c.peerClosed);
  ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
  CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
}

TEST_F(Alerts, TwentyAlertsInARowAreShownWithTheSettingsAmongFortyThousandKeys) {
  std::string text = plat::testing::ReadWholeFile(world.registryFile);
  for (int i = 0; i < 40000; ++i)
    text +=
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Key" + std::to_string(i) + "]\r\n\"V\"=\"v\"\r\n";
  std::string next = world.registryFile + ".new";
  ASSERT_TRUE(plat::testing::WriteWholeFile(next, text));
  std::filesystem::rename(next, world.registryFile);
  Start();
  Connection c;
  ConnectWithUi(&c);

  std::string alerts;
  for (int id = 1; id <= 20; ++id)
    alerts += "ALERT SHOW\r\nId=" + std::to_string(id) + "\r\nSeverity=WARNING\r\n\r\n";
  ASSERT_TRUE(SendBytes(c, alerts));
  auto shown = WaitForLogLines(world, "plShow ", 20, kWaitMs);
  ASSERT_EQ(shown.size(), 20u);
  EXPECT_NE(shown[19].find("plShow id=20 "), std::string::npos) << shown[19];
  // And the server's close is answered.
  plat::net::Shutdown(c.socket, plat::net::kShutdownSend);
  EXPECT_TRUE(WaitPeerClosed(c, kWaitMs)) << "the client kept the connection";
  CloseConnection(&c);
}

// The machine's file is read-only and root's, and the client runs as a user
// (nobody, when the tests run as root, which never takes an overlay): the answer
// goes to the user's overlay and holds.
TEST_F(Alerts, AStartupAnswerHoldsAtTheNextStartForAUserWhoCannotWriteTheMachinesRegistry) {
  namespace fs = std::filesystem;
  fs::permissions(world.registryFile,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string machine = plat::testing::ReadWholeFile(world.registryFile);
  const std::string overlay = world.configDir + "/pelorin/registry.reg";
  if (plat::testing::RunningAsRoot()) {
    ASSERT_TRUE(plat::testing::GiveTo(world.dir, plat::testing::kOtherUid));
    ASSERT_TRUE(plat::testing::GiveTo(world.registryFile, 0));
  }
  world.commandPrefix = plat::testing::AsOtherUser();
  world.extraEnvironment = {"RECORDUI_DIALOG=0"};
  auto* first = Start();
  Connection c;
  Connect(&c);
  ASSERT_TRUE(SendBytes(c, kSysTray));
  ASSERT_EQ(WaitForLogLines(world, "plStartupDialog ", 1, kWaitMs).size(), 1u);
  uint64_t deadline = plat::GetTickCount() + kWaitMs;
  while (plat::testing::ReadWholeFile(overlay).find("\"UIEnabled\"=dword:00000000") ==
             std::string::npos &&
         plat::GetTickCount() < deadline) {
    plat::Sleep(20);
  }
  EXPECT_NE(plat::testing::ReadWholeFile(overlay).find("\"UIEnabled\"=dword:00000000"),
            std::string::npos)
      << Output(first);
  ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
  CloseConnection(&c);
  EXPECT_EQ(WaitExit(first), 0) << Output(first);
  EXPECT_EQ(plat::testing::ReadWholeFile(world.registryFile), machine);

  // Started again without a dialog, alerts stay off as the user chose.
  fs::remove(world.recordLog);
  world.extraEnvironment.clear();
  auto* second = Start({"/auto", Address(server.port)});
  Connection again;
  Connect(&again);
  ASSERT_TRUE(SendBytes(again, std::string(kSysTray) + "QUIT\r\n"));
  CloseConnection(&again);
  EXPECT_EQ(WaitExit(second), 0) << Output(second);
  EXPECT_EQ(plat::testing::ReadWholeFile(world.recordLog).find("plInit"), std::string::npos)
      << plat::testing::ReadWholeFile(world.recordLog);
}

}  // namespace
}  // namespace scenario
