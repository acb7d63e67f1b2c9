// The opening sequence of a connection, and the end by QUIT.
#include <fstream>
#include <sstream>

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

// The kernel's row of the client's end of the connection to the port: the fields
// of /proc/net/tcp, or none.
std::vector<std::string> ClientSocketRow(uint16_t serverPort) {
  char port[8];
  std::snprintf(port, sizeof port, ":%04X", serverPort);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string field; fields >> field;)
      row.push_back(field);
    // sl local rem st queues timer ...: an established connection to the server.
    if (row.size() > 5 && row[2].ends_with(port) && row[3] == "01") return row;
  }
  return {};
}

TEST_F(ClientScenario, TheConnectionIsKeptAliveWhileIdle) {
  Start();
  Connection c;
  Connect(&c);
  // Timer 2 is the keep-alive timer, its time in hundredths of a second: about a
  // minute of silence before the first probe. Until the last data is acknowledged
  // the retransmission timer stands there instead.
  std::string timer;
  uint64_t until = plat::GetTickCount() + kWaitMs;
  do {
    std::vector<std::string> row = ClientSocketRow(server.port);
    ASSERT_FALSE(row.empty()) << "no row for the client's socket";
    timer = row[5];
    if (timer.rfind("02:", 0) == 0) break;
    plat::Sleep(20);
  } while (plat::GetTickCount() < until);
  EXPECT_EQ(timer.substr(0, 3), "02:") << timer;
  uint64_t ticks = std::stoull(timer.substr(3), nullptr, 16);
  EXPECT_GT(ticks, 5000u) << timer;
  EXPECT_LE(ticks, 6000u) << timer;
}

// A printer that could not be opened by the name the spooler lists would fail the
// queue pass, and every connection would end before GET ALERTS_ON_OFF: the spooler
// does not list it.
TEST_F(ClientScenario, APrinterNameThatIsNotUtf8IsNotReported) {
  UseTwoPrinters();
  WritePrinter(world, PrinterFile{"Bad\xFF", "Bad Driver", "IP_10.0.0.9"});
  Start();
  Connection c;
  Opening opening;
  Connect(&c, &opening);
  const Message* enumMessage = opening.Find("ENUM DEVICE");
  ASSERT_NE(enumMessage, nullptr);
  auto groups = EnumGroups(*enumMessage);
  ASSERT_EQ(groups.size(), 2u) << enumMessage->raw;
  EXPECT_EQ(KeyValue(groups[0], "PrinterName"), "Alpha");
  EXPECT_EQ(KeyValue(groups[1], "PrinterName"), "Beta");
  EXPECT_EQ(opening.All("QUEUE").size(), 2u);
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
