// Connections that end badly, and printers whose messages cannot be sent whole:
// the client comes back by its back-off after a reset, answers a quit while its
// connect goes into a black hole (a network namespace of the test's own), and
// leaves out a printer whose QUEUE message does not fit instead of breaking the
// opening.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

namespace pt = plat::testing;

// A printer file whose name need not be a file name.
void WritePrinterAs(const World& world, const std::string& file, const PrinterFile& p) {
  std::string text = "name=" + p.name + "\ndriver=" + p.driver + "\nport=" + p.port + "\n";
  std::string temporary = world.spoolDir + "/" + file + ".writing";
  ASSERT_TRUE(pt::WriteWholeFile(temporary, text));
  std::filesystem::rename(temporary, world.spoolDir + "/printers/" + file + ".printer");
}

std::vector<std::string> QueuedPrinters(const Opening& opening) {
  std::vector<std::string> names;
  for (const Message* m : opening.All("QUEUE IDLE"))
    names.push_back(KeyValue(*m, "PrinterName"));
  for (const Message* m : opening.All("QUEUE PAUSED"))
    names.push_back(KeyValue(*m, "PrinterName"));
  return names;
}

// A name or driver too long for one line: ENUM and QUEUE both leave that printer
// out, the opening completes, and the connection stays up.
TEST_F(ClientScenario, APrinterWhoseMessageCannotBeSentWholeIsLeftOut) {
  struct Case {
    const char* what;
    PrinterFile printer;
  } cases[] = {
      {"5000-byte name", PrinterFile{std::string(5000, 'n'), "D", "LPT1:"}},
      {"3990-byte driver", PrinterFile{"Wide", std::string(3990, 'd'), "LPT1:"}},
  };
  UseTwoPrinters();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePrinterAs(world, "long", c.printer);
    auto* client = Start();
    Connection connection;
    Opening opening;
    Connect(&connection, &opening);
    const Message* enumMessage = opening.Find("ENUM DEVICE");
    ASSERT_NE(enumMessage, nullptr);
    EXPECT_EQ(EnumGroups(*enumMessage).size(), 2u);
    std::vector<std::string> queued = QueuedPrinters(opening);
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_NE(opening.Find("GET ALERTS_ON_OFF"), nullptr);
    ASSERT_TRUE(SendBytes(connection, "QUIT\r\n"));
    EXPECT_TRUE(WaitPeerClosed(connection, kWaitMs));
    CloseConnection(&connection);
    EXPECT_EQ(WaitExit(client), 0) << Output(client);
  }
}

// A reset is a failed connection: the client connects again after its back-off
// (MaxTime 1 here) with no local event to wake it.
TEST_F(ClientScenario, AResetConnectionIsTriedAgainAfterTheBackOff) {
  UseTwoPrinters();
  auto* client = Start();
  for (int round = 0; round < 2; ++round) {
    Connection connection;
    Connect(&connection);
    ASSERT_EQ(plat::net::SetLinger(connection.socket, true, 0), 0);
    CloseConnection(&connection);
  }
  Connection again;
  Connect(&again);
  ASSERT_TRUE(SendBytes(again, "QUIT\r\n"));
  EXPECT_TRUE(WaitPeerClosed(again, kWaitMs));
  CloseConnection(&again);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
}

// The ip tool's path, empty when there is none.
std::string IpTool() {
  for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return std::string();
}

// Runs a command of the ip tool (bounded); whether it succeeded.
bool Ip(const std::vector<std::string>& args) {
  pt::ChildSpec program;
  program.argv = {IpTool()};
  program.argv.insert(program.argv.end(), args.begin(), args.end());
  pt::ChildResult result = pt::RunChild(program, 10000);
  return result.started && result.ended && result.exitCode == 0;
}

// A network namespace of the test's own with a black hole at 198.18.0.2: the
// neighbour entry sends every packet to a veth end that answers nothing.
class BlackHole {
 public:
  BlackHole() : name_("pelorin-bh-" + std::to_string(getpid())) {
    Ip({"netns", "del", name_});
    ok_ = Ip({"netns", "add", name_}) && Ip({"-n", name_, "link", "set", "lo", "up"}) &&
          Ip({"-n", name_, "link", "add", "v0", "type", "veth", "peer", "name", "v1"}) &&
          Ip({"-n", name_, "addr", "add", "198.18.0.1/24", "dev", "v0"}) &&
          Ip({"-n", name_, "link", "set", "v0", "up"}) &&
          Ip({"-n", name_, "link", "set", "v1", "up"}) &&
          Ip({"-n", name_, "neigh", "replace", "198.18.0.2", "lladdr", "02:00:00:00:00:02", "dev",
              "v0", "nud", "permanent"});
  }
  ~BlackHole() { Ip({"netns", "del", name_}); }
  bool ok() const { return ok_; }
  std::vector<std::string> Prefix() const { return {IpTool(), "netns", "exec", name_}; }
  // True once a connect from inside waits for its SYN's answer.
  bool WaitForSynSent(uint32_t timeoutMs) const {
    uint64_t deadline = plat::GetTickCount() + timeoutMs;
    while (plat::GetTickCount() < deadline) {
      pt::ChildSpec program;
      program.argv = {IpTool(), "netns", "exec", name_, "ss", "-Htn", "state", "syn-sent"};
      pt::ChildResult result = pt::RunChild(program, 5000);
      if (result.out.find("198.18.0.2") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string name_;
  bool ok_ = false;
};

TEST_F(ClientScenario, AQuitDuringAConnectIntoABlackHoleEndsTheClientAtOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  if (IpTool().empty()) GTEST_SKIP() << "no ip tool (iproute2)";
  BlackHole hole;
  if (!hole.ok()) GTEST_SKIP() << "no network namespace could be made (ip netns)";
  UseTwoPrinters();
  world.commandPrefix = hole.Prefix();
  auto* client = Start({"198.18.0.2:5226"});
  ASSERT_TRUE(hole.WaitForSynSent(kWaitMs)) << Output(client);
  // A printer change meanwhile is served, and does not end the connect.
  WritePrinter(world, PrinterFile{"Gamma", "G", "LPT1:"});

  world.commandPrefix.clear();
  uint64_t askedAt = plat::GetTickCount();
  auto quit = RunClient(world, {"198.18.0.2:5226", "q"}, kWaitMs);
  EXPECT_TRUE(quit.ended);
  EXPECT_EQ(quit.exitCode, 0) << quit.err;
  EXPECT_EQ(WaitExit(client, 5000), 0) << Output(client);
  // Answered, not given up after the 5-second wait for a reply.
  EXPECT_LT(plat::GetTickCount() - askedAt, 4500u);
}

}  // namespace
}  // namespace scenario
