/*
 * Checks the socket behaviour expected on every platform, using the fixture's loopback pair or
 * extra sockets opened beside it. Data sent at one end is awaited with WaitReadable or through a
 * selected event before it is received, so results do not depend on timing. A selected socket goes
 * through EventSelect, a wait on the event and EnumNetworkEvents, which tells what happened and
 * with which error. Failing calls return kSocketError, and LastError is read directly after them.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/event.h"
#include "platform/net.h"
#include "tests/platform/net_fixture.h"
#include "platform/wait.h"

namespace {

TEST_F(NetTest, StartupGrantsTheVersionAskedUpTo22) {
  uint16_t granted = 0;
  EXPECT_EQ(net::Startup(0x0202, &granted), 0);
  EXPECT_EQ(granted, 0x0202);
  // The low byte is the major version and the high byte the minor: 3.3 is asked for and 2.2
  // granted, without an error.
  EXPECT_EQ(net::Startup(0x0303, &granted), 0);
  EXPECT_EQ(granted, 0x0202);
  // Startups are counted. These two calls undo the two above and leave the fixture's own for
  // TearDown.
  EXPECT_EQ(net::Cleanup(), 0);
  EXPECT_EQ(net::Cleanup(), 0);
}

TEST_F(NetTest, SendAndReceiveBothWays) {
  ASSERT_EQ(net::Send(client_, "ping", 4), 4);
  char buffer[16];
  ASSERT_EQ(net::WaitReadable(server_, kBound), 1);
  ASSERT_EQ(net::Recv(server_, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");
  ASSERT_EQ(net::Send(server_, "pong!", 5), 5);
  ASSERT_EQ(net::WaitReadable(client_, kBound), 1);
  ASSERT_EQ(net::Recv(client_, buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "pong!");
}

TEST_F(NetTest, SelectedEventIsSetByDataAndEnumGivesRead) {
  ASSERT_EQ(net::EventSelect(server_, event_.get(), net::kFdRead | net::kFdClose), 0);
  // Nothing has been sent, so selecting alone must not set the event. The short wait is expected
  // to run out and adds its 50 ms to each run.
  EXPECT_EQ(plat::WaitForSingleObject(event_.get(), 50), plat::kWaitTimeout);
  net::NetworkEvents found{};
  ASSERT_EQ(net::EnumNetworkEvents(server_, event_.get(), &found), 0);
  EXPECT_EQ(found.events, 0);

  ASSERT_EQ(net::Send(client_, "abc", 3), 3);
  ASSERT_EQ(plat::WaitForSingleObject(event_.get(), kBound), plat::kWaitObject0);
  ASSERT_EQ(net::EnumNetworkEvents(server_, event_.get(), &found), 0);
  EXPECT_EQ(found.events, net::kFdRead);
  EXPECT_EQ(found.errors[net::kFdReadBit], 0);

  // The selection made the socket non-blocking, and ending it leaves it so.
  char buffer[8];
  ASSERT_EQ(net::Recv(server_, buffer, sizeof buffer), 3);
  // The three bytes are gone, so a blocking socket would hang here; the error shows the mode that
  // the selection set.
  EXPECT_EQ(net::Recv(server_, buffer, sizeof buffer), net::kSocketError);
  EXPECT_EQ(net::LastError(), net::kWsaEWouldBlock);
  ASSERT_EQ(net::EventSelect(server_, event_.get(), 0), 0);
  EXPECT_EQ(net::Recv(server_, buffer, sizeof buffer), net::kSocketError);
  EXPECT_EQ(net::LastError(), net::kWsaEWouldBlock);
}

TEST_F(NetTest, OrderlyCloseGivesCloseWithNoErrorAfterTheData) {
  ASSERT_EQ(net::EventSelect(server_, event_.get(), net::kFdRead | net::kFdClose), 0);
  ASSERT_EQ(net::Send(client_, "last", 4), 4);
  CloseClient();
  std::string received;
  // Zero is the error stored with FD_CLOSE and means an orderly end; -1 would mean that the close
  // never came.
  EXPECT_EQ(ServeUntilClose(&received), 0);
  EXPECT_EQ(received, "last");
  char buffer[8];
  // After an orderly close a receive gives 0 for end of stream, not an error.
  EXPECT_EQ(net::Recv(server_, buffer, sizeof buffer), 0);
}

TEST_F(NetTest, ResetGivesCloseWithConnReset) {
  ASSERT_EQ(net::EventSelect(server_, event_.get(), net::kFdRead | net::kFdClose), 0);
  // Zero linger turns the close into a reset, which sets this case apart from the orderly close
  // above.
  ASSERT_EQ(net::SetLinger(client_, true, 0), 0);
  CloseClient();
  std::string received;
  int error = ServeUntilClose(&received);
  // Windows says 10054; Wine reports a reset as an orderly close. The POSIX
  // layer's 10054 is held to in net_posix_test.cc.
  EXPECT_TRUE(error == net::kWsaEConnReset || error == 0) << error;
  EXPECT_EQ(received, "");
}

TEST_F(NetTest, NonBlockingReceiveWithNoDataWouldBlock) {
  ASSERT_EQ(net::SetNonBlocking(server_, true), 0);
  char buffer[8];
  EXPECT_EQ(net::Recv(server_, buffer, sizeof buffer), net::kSocketError);
  EXPECT_EQ(net::LastError(), net::kWsaEWouldBlock);
  // Zero means that the time ran out with nothing to read; 1 means readable.
  EXPECT_EQ(net::WaitReadable(server_, 0), 0);
}

TEST_F(NetTest, ReceiveWithoutWaitingOnABlockingSocket) {
  char buffer[8];
  // The socket is still in blocking mode, so a plain Recv would wait here for data that nobody has
  // sent.
  EXPECT_EQ(net::RecvNoWait(server_, buffer, sizeof buffer), net::kSocketError);
  EXPECT_EQ(net::LastError(), net::kWsaEWouldBlock);
  ASSERT_EQ(net::Send(client_, "abc", 3), 3);
  ASSERT_EQ(net::WaitReadable(server_, kBound), 1);
  EXPECT_EQ(net::RecvNoWait(server_, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  // The mode is left as it was: a plain receive still waits for data.
  ASSERT_EQ(net::Send(client_, "d", 1), 1);
  // No WaitReadable comes first on purpose: the byte may still be on its way, and a socket left
  // non-blocking could fail here.
  EXPECT_EQ(net::Recv(server_, buffer, sizeof buffer), 1);
  CloseClient();
  ASSERT_EQ(net::WaitReadable(server_, kBound), 1);
  // End of stream gives 0, while an open connection without data gives kSocketError, so callers
  // can tell the two apart.
  EXPECT_EQ(net::RecvNoWait(server_, buffer, sizeof buffer), 0);
}

TEST_F(NetTest, KeepAliveAndNoDelayAreSet) {
  net::SocketOptions options{};
  // Both options are read before they are set, so the later true values are known to come from the
  // setters.
  ASSERT_EQ(net::SocketOptionsForTesting(client_, &options), 0);
  EXPECT_FALSE(options.keepAlive);
  EXPECT_FALSE(options.noDelay);
  ASSERT_EQ(net::SetKeepAlive(client_, net::KeepAlive{60, 10, 6}), 0);
  ASSERT_EQ(net::SetNoDelay(client_, true), 0);
  ASSERT_EQ(net::SocketOptionsForTesting(client_, &options), 0);
  EXPECT_TRUE(options.keepAlive);
  EXPECT_TRUE(options.noDelay);
  // The connection still carries data both ways.
  ASSERT_EQ(net::Send(client_, "k", 1), 1);
  char buffer[4];
  ASSERT_EQ(net::WaitReadable(server_, kBound), 1);
  EXPECT_EQ(net::Recv(server_, buffer, sizeof buffer), 1);
}

// A non-blocking connect reports its end once through FD_CONNECT: with 0 to a
// listener, with the refusal to a port nobody listens on.
TEST_F(NetTest, ASelectedConnectReportsItsEnd) {
  // Bound but never listening, and kept open through the loop: the port stays taken, so no other
  // program can start listening on it.
  net::Socket closed = net::OpenTcpSocket();
  ASSERT_NE(closed, net::kInvalidSocket);
  ASSERT_EQ(net::Bind(closed, net::LoopbackAddress(), 0), 0);
  uint16_t closedPort = 0;
  ASSERT_EQ(net::LocalPort(closed, &closedPort), 0);
  struct Case {
    uint16_t port;
    int error;
  } cases[] = {{port_, 0}, {closedPort, net::kWsaEConnRefused}};
  for (const Case& c : cases) {
    net::Socket s = net::OpenTcpSocket();
    ASSERT_NE(s, net::kInvalidSocket);
    // Selecting before Connect makes the socket non-blocking, so the outcome arrives through the
    // event.
    ASSERT_EQ(net::EventSelect(s, event_.get(), net::kFdConnect), 0);
    // Loopback may finish at once or still be under way. Both are accepted here, and the real
    // outcome is checked in the enumeration below.
    if (net::Connect(s, net::LoopbackAddress(), net::HostToNet16(c.port)) != 0) {
      EXPECT_EQ(net::LastError(), net::kWsaEWouldBlock) << c.port;
    }
    ASSERT_EQ(plat::WaitForSingleObject(event_.get(), kBound), plat::kWaitObject0) << c.port;
    net::NetworkEvents found{};
    ASSERT_EQ(net::EnumNetworkEvents(s, event_.get(), &found), 0);
    EXPECT_EQ(found.events, net::kFdConnect) << c.port;
    EXPECT_EQ(found.errors[net::kFdConnectBit], c.error) << c.port;
    // Once only: the event stays unset after that.
    EXPECT_EQ(plat::WaitForSingleObject(event_.get(), 50), plat::kWaitTimeout) << c.port;
    // Both cases share event_, so the selection is ended before the next socket uses it.
    ASSERT_EQ(net::EventSelect(s, event_.get(), 0), 0);
    EXPECT_EQ(net::CloseSocket(s), 0);
  }
  EXPECT_EQ(net::CloseSocket(closed), 0);
}

TEST_F(NetTest, ShutdownOfSendingEndsThePeersStream) {
  // Closes only one direction: the server reads end of stream and the client can no longer send,
  // yet it can still receive.
  ASSERT_EQ(net::Shutdown(client_, net::kShutdownSend), 0);
  ASSERT_EQ(net::WaitReadable(server_, kBound), 1);
  char buffer[8];
  EXPECT_EQ(net::Recv(server_, buffer, sizeof buffer), 0);
  EXPECT_EQ(net::Send(client_, "x", 1), net::kSocketError);
  EXPECT_EQ(net::LastError(), net::kWsaEShutdown);
  // The other direction still carries data.
  ASSERT_EQ(net::Send(server_, "back", 4), 4);
  ASSERT_EQ(net::WaitReadable(client_, kBound), 1);
  EXPECT_EQ(net::Recv(client_, buffer, sizeof buffer), 4);
}

TEST_F(NetTest, FailuresGiveWindowsSocketsNumbers) {
  // A port nobody listens on: bind one, then close it without listening.
  net::Socket probe = net::OpenTcpSocket();
  ASSERT_EQ(net::Bind(probe, net::LoopbackAddress(), 0), 0);
  uint16_t freePort = 0;
  ASSERT_EQ(net::LocalPort(probe, &freePort), 0);
  // Closing frees the number for the connect below. Another process could take the port in
  // between, though the gap is short.
  net::CloseSocket(probe);

  net::Socket refused = net::OpenTcpSocket();
  // This socket was never selected, so it blocks and the refusal comes straight from Connect
  // instead of through an event.
  EXPECT_EQ(net::Connect(refused, net::LoopbackAddress(), net::HostToNet16(freePort)),
            net::kSocketError);
  EXPECT_EQ(net::LastError(), net::kWsaEConnRefused);
  net::CloseSocket(refused);

  // Open but never connected, so receiving and shutting down fail for want of a connection while
  // the socket itself is valid.
  net::Socket s = net::OpenTcpSocket();
  char buffer[4];
  EXPECT_EQ(net::Recv(s, buffer, sizeof buffer), net::kSocketError);
  EXPECT_EQ(net::LastError(), net::kWsaENotConnected);
  EXPECT_EQ(net::Shutdown(s, net::kShutdownSend), net::kSocketError);
  EXPECT_EQ(net::LastError(), net::kWsaENotConnected);
  // The fixture's listener holds port_, so binding a second socket to it fails.
  EXPECT_EQ(net::Bind(s, net::LoopbackAddress(), net::HostToNet16(port_)), net::kSocketError);
  EXPECT_EQ(net::LastError(), net::kWsaEAddressInUse);
  net::CloseSocket(s);
  // Uses the closed number on purpose. No socket may be opened between the close and this call, or
  // the number could be in use again.
  EXPECT_EQ(net::Send(s, "x", 1), net::kSocketError);
  EXPECT_EQ(net::LastError(), net::kWsaENotSocket);
}

TEST(NetByteOrder, NetworkOrderIsBigEndian) {
  uint16_t port = net::HostToNet16(0x1234);
  uint32_t loopback = net::LoopbackAddress();
  // Looks at the bytes in memory, so it holds on either byte order: 0x1234 must be stored as 12
  // 34, and the loopback address as 7f 00 00 01.
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&port)[0], 0x12);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&loopback)[0], 127);
  EXPECT_EQ(loopback, net::HostToNet32(0x7f000001));
}

}  // namespace
