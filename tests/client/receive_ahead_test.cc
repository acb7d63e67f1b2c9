#include "client/app/receive_ahead.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/net.h"
#include "tests/printers/socket_pair.h"

namespace {

using pelorin::ForgetReceivedAhead;
using pelorin::HasReceivedAhead;
using pelorin::RecvAhead;

// Receives the bytes on the socket in pieces of the given size; each wait for
// more is bounded.
std::string ReceiveInPieces(plat::net::Socket socket, int piece, size_t total) {
  std::string got;
  std::string buffer(static_cast<size_t>(piece), '\0');
  while (got.size() < total) {
    int n = RecvAhead(socket, buffer.data(), piece);
    if (n > 0) {
      got.append(buffer.data(), static_cast<size_t>(n));
    } else if (n == 0 || plat::net::LastError() != plat::net::kWsaEWouldBlock ||
               plat::net::WaitReadable(socket, 5000) != 1) {
      break;
    }
  }
  return got;
}

bool Arrived(plat::net::Socket socket) {
  return plat::net::WaitReadable(socket, 5000) == 1;
}

class ReceiveAheadTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetReceivedAhead(); }
  void TearDown() override { ForgetReceivedAhead(); }
  SocketPair pair_;
};

// Small receives come from the buffer in the socket's order, large ones pass it
// by, and an empty buffer gives the socket's own result.
TEST_F(ReceiveAheadTest, GivesTheSocketsBytesInOrderWhateverTheSizes) {
  ASSERT_TRUE(pair_.ok());
  std::string sent;
  for (int i = 0; i < 100000; ++i)
    sent += static_cast<char>('a' + i % 26 + (i / 26) % 3);
  for (int piece : {1, 7, 4000, 65536, 70000}) {
    ASSERT_EQ(plat::net::Send(pair_.client(), sent.data(), static_cast<int>(sent.size())),
              static_cast<int>(sent.size()));
    EXPECT_EQ(ReceiveInPieces(pair_.server(), piece, sent.size()), sent) << piece;
    EXPECT_FALSE(HasReceivedAhead(pair_.server())) << piece;
  }
  char byte;
  EXPECT_EQ(RecvAhead(pair_.server(), &byte, 1), -1);
  EXPECT_EQ(plat::net::LastError(), plat::net::kWsaEWouldBlock);
}

// What one connection left is not given to the next.
TEST_F(ReceiveAheadTest, ForgettingDropsWhatIsHeld) {
  ASSERT_TRUE(pair_.ok());
  ASSERT_EQ(plat::net::Send(pair_.client(), "QUIT\r\nNEXT\r\n", 12), 12);
  ASSERT_TRUE(Arrived(pair_.server()));
  char buffer[6];
  ASSERT_EQ(RecvAhead(pair_.server(), buffer, 6), 6);
  EXPECT_EQ(std::string(buffer, 6), "QUIT\r\n");
  EXPECT_TRUE(HasReceivedAhead(pair_.server()));
  ForgetReceivedAhead();
  EXPECT_FALSE(HasReceivedAhead(pair_.server()));
  EXPECT_EQ(RecvAhead(pair_.server(), buffer, 6), -1);
}

}  // namespace
