// The opening sequence of a connection, and the end by QUIT.
#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

TEST_F(ClientScenario, OpeningSequenceIsSentByteForByte) {
  UseTwoPrinters();
  Start();
  Connection c;
  ASSERT_TRUE(AcceptWithin(server, &c, kWaitMs));
  const std::string expected =
      "VERSION 100\r\n\r\n"
      "LOCALE de-de\r\n\r\n"
      "GET SYSTRAY_TEXT\r\n\r\n"
      "ENUM DEVICE\r\nPrinterName=Alpha\r\nDriverName=Alpha Driver\r\nPortName=10.0.0.5\r\n"
      "PortNumber=9100\r\nPortType=NETWORK\r\nisDefault=true\r\nisShared=true\r\n"
      "ENUM DEVICE\r\nPrinterName=Beta\r\nDriverName=Beta Driver\r\nPortName=127.0.0.1\r\n"
      "PortNumber=9101\r\nPortType=NETWORK\r\nisDefault=false\r\nisShared=false\r\n"
      "\r\n"
      "QUEUE IDLE\r\nPrinterName=Alpha\r\nDriverName=Alpha Driver\r\nPortName=10.0.0.5\r\n\r\n"
      "QUEUE PAUSED\r\nPrinterName=Beta\r\nDriverName=Beta Driver\r\nPortName=127.0.0.1\r\n\r\n"
      "GET ALERTS_ON_OFF\r\n\r\n";
  EXPECT_EQ(ReadBytes(c, expected.size(), kWaitMs), expected);
  // Nothing more comes until the server speaks.
  EXPECT_EQ(ReadBytes(c, 1, 500), "");
}

TEST_F(ClientScenario, OpeningWithoutPrintersSendsNoDevice) {
  Start();
  Connection c;
  Opening opening;
  Connect(&c, &opening);
  const Message* enumMessage = opening.Find("ENUM NODEVICE");
  ASSERT_NE(enumMessage, nullptr);
  EXPECT_EQ(enumMessage->raw, "ENUM NODEVICE\r\n\r\n");
  EXPECT_TRUE(opening.All("QUEUE").empty());
}

TEST_F(ClientScenario, QuitEndsTheClientWithZeroAndDropsWhatFollows) {
  UseTwoPrinters();
  auto* client = Start();
  Connection c;
  Connect(&c);
  // The APPNAMENPARAMS after QUIT in the same segment must not be carried out.
  std::string marker = world.dir + "/never";
  ASSERT_TRUE(
      SendBytes(c, "QUIT\r\nAPPNAMENPARAMS " MARKER_DIR "/" MARKER_NAME " " + marker + " x\r\n"));
  EXPECT_TRUE(WaitPeerClosed(c, kWaitMs));
  CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  EXPECT_FALSE(ConnectionPending(server, 0));
  EXPECT_FALSE(WaitForFile(marker, 300));
}

}  // namespace
}  // namespace scenario
