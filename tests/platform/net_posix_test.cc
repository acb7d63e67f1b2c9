/*
 * Holds the POSIX socket layer to the Windows Sockets behaviour that a plain kernel socket does
 * not give by itself, and checks that timing options arrive in the kernel. Most cases start from
 * the fixture's connected pair: the client sends, closes or resets, and the selected server end is
 * watched through its event. The usual order is select, act on the peer, wait for the event,
 * enumerate what happened, then receive. The last case runs without the fixture because it needs a
 * process state with no startup in force.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/event.h"
#include "platform/net.h"
#include "tests/platform/net_fixture.h"
#include "platform/wait.h"

namespace {

// What the POSIX layer adds over the kernel to read as Windows does.

TEST_F(NetTest, ResetStaysTheAnswerOfEveryReceiveAndSend) {
  ASSERT_EQ(net::EventSelect(server_, event_.get(), net::kFdRead | net::kFdClose), 0);
  // Lingering for zero seconds makes the close send a reset instead of an orderly end.
  ASSERT_EQ(net::SetLinger(client_, true, 0), 0);
  CloseClient();
  std::string received;
  ASSERT_EQ(ServeUntilClose(&received), net::kWsaEConnReset);
  ASSERT_EQ(net::EventSelect(server_, event_.get(), 0), 0);
  char buffer[8];
  // Asked twice because a kernel socket hands out a pending reset once and then reads as end of
  // stream; the layer has to keep giving the error.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(net::Recv(server_, buffer, sizeof buffer), net::kSocketError);
    EXPECT_EQ(net::LastError(), net::kWsaEConnReset);
  }
  // A send to the reset connection fails without a signal ending the process.
  EXPECT_EQ(net::Send(server_, "x", 1), net::kSocketError);
  EXPECT_EQ(net::LastError(), net::kWsaEConnReset);
}

TEST_F(NetTest, CloseComesOnlyOnceNoDataRemainsAndOncePerSelection) {
  ASSERT_EQ(net::EventSelect(server_, event_.get(), net::kFdRead | net::kFdClose), 0);
  ASSERT_EQ(net::Send(client_, "z", 1), 1);
  CloseClient();
  ASSERT_EQ(plat::WaitForSingleObject(event_.get(), kBound), plat::kWaitObject0);
  net::NetworkEvents found{};
  ASSERT_EQ(net::EnumNetworkEvents(server_, event_.get(), &found), 0);
  // The client has already closed, but one byte is still unread, so only the read may be reported.
  EXPECT_EQ(found.events, net::kFdRead);
  char buffer[8];
  ASSERT_EQ(net::Recv(server_, buffer, sizeof buffer), 1);

  // Taking the last byte is what lets the close through, and the event has to be set again for it.
  ASSERT_EQ(plat::WaitForSingleObject(event_.get(), kBound), plat::kWaitObject0);
  ASSERT_EQ(net::EnumNetworkEvents(server_, event_.get(), &found), 0);
  EXPECT_EQ(found.events, net::kFdClose);
  EXPECT_EQ(found.errors[net::kFdCloseBit], 0);
  // Reported: the event is no longer signalled and FD_CLOSE does not repeat...
  EXPECT_EQ(plat::WaitForSingleObject(event_.get(), 0), plat::kWaitTimeout);
  ASSERT_EQ(net::EnumNetworkEvents(server_, event_.get(), &found), 0);
  EXPECT_EQ(found.events, 0);
  // ...until the socket is selected afresh.
  ASSERT_EQ(net::EventSelect(server_, event_.get(), net::kFdRead | net::kFdClose), 0);
  // A zero timeout: the close is already known, so selecting must set the event at once without
  // new traffic.
  ASSERT_EQ(plat::WaitForSingleObject(event_.get(), 0), plat::kWaitObject0);
  ASSERT_EQ(net::EnumNetworkEvents(server_, event_.get(), &found), 0);
  EXPECT_EQ(found.events, net::kFdClose);
}

TEST_F(NetTest, OnlyReadAndCloseCanBeSelected) {
  constexpr long kFdWrite = 0x02;
  // One unsupported bit fails the whole call, although kFdRead in the same mask is supported.
  EXPECT_EQ(net::EventSelect(server_, event_.get(), net::kFdRead | kFdWrite), net::kSocketError);
  EXPECT_EQ(net::LastError(), net::kWsaEInvalid);
  // Only FD_CLOSE selected: pending data is not reported.
  ASSERT_EQ(net::EventSelect(server_, event_.get(), net::kFdClose), 0);
  ASSERT_EQ(net::Send(client_, "d", 1), 1);
  // Makes sure the byte has arrived, so the empty result below comes from the selection and not
  // from asking too early.
  ASSERT_EQ(net::WaitReadable(server_, kBound), 1);
  net::NetworkEvents found{};
  ASSERT_EQ(net::EnumNetworkEvents(server_, event_.get(), &found), 0);
  EXPECT_EQ(found.events, 0);
}

TEST_F(NetTest, ClosingASelectedSocketLeavesItsEventWaitable) {
  ASSERT_EQ(net::EventSelect(server_, event_.get(), net::kFdRead | net::kFdClose), 0);
  ASSERT_EQ(net::CloseSocket(server_), 0);
  server_ = net::kInvalidSocket;
  // The close itself must not set the event, and the event must stay usable because the test still
  // owns it.
  EXPECT_EQ(plat::WaitForSingleObject(event_.get(), 0), plat::kWaitTimeout);
  ASSERT_TRUE(plat::SetEvent(event_.get()));
  EXPECT_EQ(plat::WaitForSingleObject(event_.get(), 0), plat::kWaitObject0);
}

TEST_F(NetTest, KeepAliveTimesReachTheKernel) {
  // With 60 idle seconds and 6 probes 10 seconds apart, a silent peer is given up after about 60 +
  // 6 * 10 = 120 seconds.
  ASSERT_EQ(net::SetKeepAlive(client_, net::KeepAlive{60, 10, 6}), 0);
  net::SocketOptions options{};
  ASSERT_EQ(net::SocketOptionsForTesting(client_, &options), 0);
  EXPECT_TRUE(options.keepAlive);
  EXPECT_EQ(options.times.idleSeconds, 60u);
  EXPECT_EQ(options.times.intervalSeconds, 10u);
  EXPECT_EQ(options.times.probes, 6u);
}

TEST_F(NetTest, UserTimeoutReachesTheKernel) {
  // In milliseconds, unlike the keep-alive times: 120000 is two minutes.
  ASSERT_EQ(net::SetUserTimeout(client_, 120000), 0);
  net::SocketOptions options{};
  ASSERT_EQ(net::SocketOptionsForTesting(client_, &options), 0);
  EXPECT_EQ(options.userTimeoutMs, 120000u);
}

// A plain TEST, since the fixture's SetUp would call Startup and make the first Cleanup succeed.
TEST(NetPosix, CleanupWithoutStartupFailsAndCallsWorkWithoutIt) {
  EXPECT_EQ(net::Cleanup(), net::kSocketError);
  EXPECT_EQ(net::LastError(), net::kWsaNotInitialised);
  net::Socket s = net::OpenTcpSocket();
  ASSERT_NE(s, net::kInvalidSocket);
  EXPECT_EQ(net::CloseSocket(s), 0);
  // 10092 is the Windows Sockets number for a version that is not supported.
  EXPECT_EQ(net::Startup(0x0000, nullptr), 10092);
}

}  // namespace
