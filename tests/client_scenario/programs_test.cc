// APPNAMENPARAMS: the client starts the program the server names, found on PATH by
// its bare name, and traces the command line on its standard output.
#include <cstdlib>

#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

TEST_F(ClientScenario, AppNameAndParamsStartsTheProgramFromPath) {
  const char* path = std::getenv("PATH");
  world.extraEnvironment.push_back(std::string("PATH=") + MARKER_DIR + ":" +
                                   (path != nullptr ? path : "/usr/bin:/bin"));
  auto* client = Start();
  Connection c;
  Connect(&c);

  std::string marker = world.dir + "/marker";
  std::string commandLine = std::string(MARKER_NAME) + " " + marker + " \"two words\" last";
  // A command line that names no program changes nothing; the next one is handled.
  ASSERT_TRUE(SendBytes(c,
                        "APPNAMENPARAMS pelorin_no_such_program x\r\n"
                        "APPNAMENPARAMS " +
                            commandLine + "\r\n"));
  ASSERT_TRUE(WaitForFile(marker, kWaitMs)) << Output(client);
  EXPECT_EQ(plat::testing::ReadWholeFile(marker), "two words last");

  ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
  CloseConnection(&c);
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  std::string out = plat::testing::ChildOutput(client);
  EXPECT_NE(out.find("RecvAppNameAndParams: sent string: pelorin_no_such_program x"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("RecvAppNameAndParams: sent string: " + commandLine), std::string::npos)
      << out;
}

}  // namespace
}  // namespace scenario
