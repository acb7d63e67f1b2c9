// SIGTERM (what the service manager sends), SIGINT and SIGHUP stop the client as
// the quit option does: in the middle of a message from the server too, with
// exit code 0, and no window socket of it left in the events directory (the
// named events' FIFOs stay there for the next client, as after any stop).
#include <signal.h>

#include <filesystem>

#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

namespace pt = plat::testing;

class StopSignal : public WindowScenario, public ::testing::WithParamInterface<int> {};

std::vector<std::string> WindowSocketsIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("window.", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST_P(StopSignal, StopsTheClientInOrder) {
  UseTwoPrinters();
  auto* client = Start();
  Connection c;
  Connect(&c);
  ASSERT_TRUE(WaitForOwnWindow(client)) << Output(client);
  ASSERT_FALSE(WindowSocketsIn(world.eventsDir).empty());
  // A message the server never finishes.
  ASSERT_TRUE(SendBytes(c, "ALERT SHOW\r\nId=1\r\n"));

  ASSERT_EQ(kill(pt::ChildProcessId(client), GetParam()), 0);
  // The connection is closed in order: the server sees its end, and closing its
  // own side lets the client's graceful close complete.
  EXPECT_TRUE(WaitPeerClosed(c, kWaitMs)) << "the client kept its connection";
  CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  EXPECT_EQ(WindowSocketsIn(world.eventsDir), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM  ? "Term"
                                              : info.param == SIGINT ? "Int"
                                                                     : "Hup");
                         });

}  // namespace
}  // namespace scenario
