// The options the client gives its connection's socket.
#include "client/app/connection.h"

#include <gtest/gtest.h>

#include "tests/printers/socket_pair.h"

namespace pelorin {
namespace {

TEST(ConnectionTest, TheSocketIsKeptAliveAndSendsAtOnce) {
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  ConfigureConnection(pair.client());
  plat::net::SocketOptions options{};
  ASSERT_EQ(plat::net::SocketOptionsForTesting(pair.client(), &options), 0);
  EXPECT_TRUE(options.keepAlive);
  EXPECT_TRUE(options.noDelay);
#ifndef _WIN32
  // Windows does not report its retransmission limit.
  EXPECT_EQ(options.userTimeoutMs, 120000u);
#endif
}

}  // namespace
}  // namespace pelorin
