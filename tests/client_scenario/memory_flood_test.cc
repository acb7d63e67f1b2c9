// A server that sends hundreds of MB of ever different tray texts or driver icons
// leaves the client's resident set within a few tens of MB of where it was.
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/testing/child.h"
#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

namespace pt = plat::testing;

constexpr long kAllowedGrowthKb = 40 * 1024;

long ResidentKb(pt::Child* child) {
  std::ifstream status("/proc/" + std::to_string(pt::ChildProcessId(child)) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

class MemoryFlood : public ClientScenario {
 protected:
  void SetUp() override {
    ClientScenario::SetUp();
    // Under the address sanitizer freed memory waits in a quarantine first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    world.extraEnvironment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                                     ":quarantine_size_mb=1");
  }

  // Once the client has handled everything before it: it names the program.
  void Sync(Connection& c, pt::Child* client, int round) {
    const std::string mark = "pelorin_no_such_program sync" + std::to_string(round);
    ASSERT_TRUE(SendBytes(c, "APPNAMENPARAMS " + mark + "\r\n"));
    uint64_t deadline = plat::GetTickCount() + 60000;
    while (pt::ChildOutput(client).find(mark) == std::string::npos &&
           plat::GetTickCount() < deadline) {
      plat::Sleep(10);
    }
    ASSERT_NE(pt::ChildOutput(client).find(mark), std::string::npos) << Output(client);
  }
};

std::string TrayText(int i) {
  return "SYSTRAY_TEXT\r\nHoverText=" + std::to_string(i) + std::string(120000, 'h') +
         "\r\nMenuExit=E&xit\r\n\r\n";
}

// 2,000 texts of 120 KB (240 MB), after the first 20 grew the buffers. The alerts
// are off, so that the module does not log them.
TEST_F(MemoryFlood, ManyDifferentTrayTextsLeaveTheResidentSetWhereItWas) {
  UseSettings({Number("UIEnabled", 0)});
  pt::Child* client = Start({"/auto", Address(server.port)});
  Connection c;
  Connect(&c);
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(SendBytes(c, TrayText(i)));
  Sync(c, client, 0);
  const long before = ResidentKb(client);
  for (int i = 20; i < 2000; ++i)
    ASSERT_TRUE(SendBytes(c, TrayText(i)));
  Sync(c, client, 1);
  const long after = ResidentKb(client);
  RecordProperty("ResidentKbBefore", static_cast<int>(before));
  RecordProperty("ResidentKbAfter", static_cast<int>(after));
  EXPECT_LT(after - before, kAllowedGrowthKb) << before << " kB before, " << after << " kB after";
  // The client still works: the quit message ends it in order.
  ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
}

// 1,000 drivers' icons of 128 KB (128 MB), after the first 20.
TEST_F(MemoryFlood, IconsOfManyDriversLeaveTheResidentSetWhereItWas) {
  pt::Child* client = Start();
  Connection c;
  Connect(&c);
  ASSERT_TRUE(SendBytes(c, "SYSTRAY_TEXT\r\nHoverText=Printers\r\n\r\n"));
  ASSERT_EQ(WaitForLogLines(world, "plInit ", 1, kWaitMs).size(), 1u);
  const std::string icon = "BINARY 131072\r\n" + std::string(131072, 'i') + "\r\n";
  long before = 0;
  for (int i = 0; i < 1000; ++i) {
    if (i == 20) {
      Sync(c, client, 0);
      before = ResidentKb(client);
    }
    ASSERT_TRUE(SendBytes(c, "ALERT SHOW\r\nId=" + std::to_string(i) +
                                 "\r\nSeverity=WARNING\r\nNotifyBy=POP-UP\r\nDriverName=Driver " +
                                 std::to_string(i) + "\r\nShortDescription=x\r\n\r\n"));
    Message request;
    ASSERT_TRUE(ReadMessage(c, &request, kWaitMs)) << i;
    ASSERT_EQ(request.header, "GET ICON") << request.raw;
    ASSERT_TRUE(SendBytes(c, icon));
  }
  Sync(c, client, 1);
  const long after = ResidentKb(client);
  RecordProperty("ResidentKbBefore", static_cast<int>(before));
  RecordProperty("ResidentKbAfter", static_cast<int>(after));
  EXPECT_LT(after - before, kAllowedGrowthKb) << before << " kB before, " << after << " kB after";
  EXPECT_EQ(WaitForLogLines(world, "plShow ", 1000, kWaitMs).size(), 1000u);
  ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
}

}  // namespace
}  // namespace scenario
