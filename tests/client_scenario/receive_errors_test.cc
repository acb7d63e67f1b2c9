// Each receive-side failure ends the connection with its code: the client connects
// again after the back-off, says the code, and a stop while it waits to retry is
// an orderly end.
#include "tests/client_scenario/scenario_fixture.h"

namespace scenario {
namespace {

namespace pt = plat::testing;

struct ReceiveError {
  const char* name;
  std::string bytes;
  int code;
};

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += text;
  return out;
}

const std::vector<ReceiveError>& Cases() {
  static const std::vector<ReceiveError> cases = {
      {"UnknownKeyword", "HELLO\r\n", 109},
      {"LowerCaseQuit", "quit\r\n", 109},
      {"EmptyHeaderLine", "\r\n", 109},
      {"Part", "PART 1\r\n", 109},
      {"UnsupportedVersion", "VERSION 999\r\n", 131},
      {"AlertsNeitherOnNorOff", "ALERTS_ON_OFF MAYBE\r\n", 131},
      {"AlertNeitherShowNorRetract", "ALERT BLINK\r\nId=1\r\n\r\n", 114},
      {"NegativeBinaryCount", "BINARY -5\r\n", 142},
      {"HeaderLineOver4000Bytes", std::string(4200, 'X') + "\r\n", 102},
      // MaxBlock is 4000 in these tests: the block cannot grow past one step.
      {"BlockOverMaxBlock",
       "SYSTRAY_TEXT\r\n" + Repeat("HoverText=" + std::string(600, 'h') + "\r\n", 10) + "\r\n",
       153},
      // A message's time is 300 ms in these tests (MessageTimeout 1, shortened):
      // a server that stops in the middle of a message is left with the receive
      // failure of the step the client was in.
      {"StalledHeaderLine", "VERSION 1", 101},
      {"StalledBlock", "ALERT SHOW\r\nId=1\r\n", 151},
      {"StalledBinaryChunk", "BINARY 500\r\nabc", 143},
      {"StalledLineAfterABinaryChunk", "BINARY 3\r\nabc", 144},
  };
  return cases;
}

void PrintTo(const ReceiveError& error, std::ostream* out) {
  *out << error.name;
}

class ReceiveErrors : public ClientScenario, public ::testing::WithParamInterface<ReceiveError> {};

// Sends the bytes and waits for the client to end the connection; the server then
// closes its side so that the client's graceful close completes.
void ProvokeAndWaitForClose(Connection& c, const std::string& bytes) {
  SendBytes(c, bytes);  // the client may close before it has read everything
  EXPECT_TRUE(WaitPeerClosed(c, kWaitMs)) << "the client kept the connection";
  CloseConnection(&c);
}

TEST_P(ReceiveErrors, EndTheConnectionWithTheirCodeAndReconnect) {
  const ReceiveError& error = GetParam();
  UseTwoPrinters();
  // MaxTime 0: the next attempt follows the failure without a pause.
  UseSettings({Number("MaxBlock", 4000), Number("MessageTimeout", 1),
               Number("MessageTimeoutMs", 300), Number("MaxTime", 0)});
  auto* client = Start();

  Connection first;
  Connect(&first);
  ProvokeAndWaitForClose(first, error.bytes);
  uint64_t closedAt = plat::GetTickCount();

  Connection second;
  Opening opening;
  Connect(&second, &opening);
  EXPECT_LT(plat::GetTickCount() - closedAt, 5000u);
  EXPECT_NE(opening.Find("VERSION 100"), nullptr);

  // The next back-off is long (MaxTime is read afresh); a client started with the
  // quit option stops this one while it waits: an orderly end, while the
  // connection's code is in its diagnostics.
  UseSettings({Number("MaxTime", 60)});
  ProvokeAndWaitForClose(second, error.bytes);
  auto quit = RunClient(world, {Address(server.port), "q"}, kWaitMs);
  EXPECT_TRUE(quit.ended);
  EXPECT_EQ(quit.exitCode, 0) << quit.err;
  EXPECT_EQ(WaitExit(client), 0) << Output(client);
  std::string ended = ", " + std::to_string(error.code) + "); next attempt in ";
  std::string errors = pt::ChildErrors(client);
  EXPECT_EQ(Occurrences(errors, ended), 2u) << errors;
}

// The one run through a message's real time.
TEST_F(ClientScenario, AStalledMessageEndsTheConnectionOnceItsTimeRanOut) {
  UseTwoPrinters();
  UseSettings({Number("MessageTimeout", 2), Number("MaxTime", 0)});
  Start();
  Connection c;
  Connect(&c);
  ASSERT_TRUE(SendBytes(c, "VERSION 1"));
  uint64_t sentAt = plat::GetTickCount();
  EXPECT_TRUE(WaitPeerClosed(c, kWaitMs)) << "the client kept the connection";
  uint64_t took = plat::GetTickCount() - sentAt;
  EXPECT_GE(took, 1900u);
  EXPECT_LT(took, 6000u);
  CloseConnection(&c);
  Connection again;
  Connect(&again);
}

// QUIT closes the client's end in order; a server that then neither sends nor
// closes holds the client for the drain's 5 seconds, and no longer.
TEST_F(ClientScenario, AServerThatKeepsItsEndOpenAfterQuitHoldsTheClientForTheDrainOnly) {
  UseDefault("CloseDrainMs");
  UseTwoPrinters();
  auto* client = Start();
  Connection c;
  Connect(&c);
  uint64_t sentAt = plat::GetTickCount();
  ASSERT_TRUE(SendBytes(c, "QUIT\r\n"));
  EXPECT_TRUE(WaitPeerClosed(c, kWaitMs)) << "the client kept its end open";
  EXPECT_FALSE(plat::testing::WaitChild(client, 0)) << "ended without the drain";
  EXPECT_EQ(WaitExit(client, 12000), 0) << Output(client);
  uint64_t took = plat::GetTickCount() - sentAt;
  EXPECT_GE(took, 4900u);
  EXPECT_LT(took, 12000u);
  CloseConnection(&c);
}

INSTANTIATE_TEST_SUITE_P(Codes, ReceiveErrors, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenario
