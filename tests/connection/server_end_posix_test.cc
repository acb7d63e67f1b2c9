// A real server's end of the connection: a reset (no lingering) is not an
// orderly close but a failed connection. POSIX only: Wine reports a reset as an orderly close, so
// on Windows the rule is held to with the reported errors alone.
#include "client/app/event_loop.h"
#include "client/base/result_codes.h"
#include "tests/connection/driver_fixture.h"

namespace pelorin::testing {
namespace {

class ServerEnd : public DriverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ServerEnd, OnlyAnOrderlyCloseIsAnsweredGracefully) {
  const bool reset = GetParam();
  if (reset) {
    ASSERT_EQ(net::SetLinger(server_, true, 0), 0);
  }
  ASSERT_EQ(net::CloseSocket(server_), 0);
  server_ = net::kInvalidSocket;
  calls_.shutdown = RecordShutdown;
  Inject();
  EXPECT_EQ(WaitForEvents(client_, kBound), reset ? kErrConnectionLost : 0);
  EXPECT_EQ(Seen().shutdowns, reset ? std::vector<int>{} : std::vector<int>{net::kShutdownSend});
}

INSTANTIATE_TEST_SUITE_P(EventLoop, ServerEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Reset" : "OrderlyClose";
                         });

}  // namespace
}  // namespace pelorin::testing
