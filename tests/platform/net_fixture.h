// The loopback connection the socket contract tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/event.h"
#include "platform/net.h"
#include "platform/wait.h"

namespace net = plat::net;

// Milliseconds. It limits each wait for something expected, so a failure ends the test instead of
// hanging it.
constexpr uint32_t kBound = 5000;

// A connected loopback pair: client and the server's accepted end.
class NetTest : public testing::Test {
 protected:
  void SetUp() override {
    uint16_t granted = 0;
    ASSERT_EQ(net::Startup(0x0002, &granted), 0);
    ASSERT_EQ(granted, 0x0002);
    listener_ = net::OpenTcpSocket();
    ASSERT_NE(listener_, net::kInvalidSocket);
    // Port 0 lets the system choose a free port, which LocalPort then reads back in host order;
    // Connect needs it in network order.
    ASSERT_EQ(net::Bind(listener_, net::LoopbackAddress(), 0), 0);
    ASSERT_EQ(net::Listen(listener_, 4), 0);
    ASSERT_EQ(net::LocalPort(listener_, &port_), 0);
    ASSERT_NE(port_, 0);
    client_ = net::OpenTcpSocket();
    ASSERT_EQ(net::Connect(client_, net::LoopbackAddress(), net::HostToNet16(port_)), 0);
    // The connection can complete before it is accepted, so this wait keeps Accept from blocking
    // without a limit.
    ASSERT_EQ(net::WaitReadable(listener_, kBound), 1);
    server_ = net::Accept(listener_);
    ASSERT_NE(server_, net::kInvalidSocket);
    event_.reset(plat::NewEvent(nullptr, false));
    ASSERT_NE(event_.get(), nullptr);
  }

  // Runs even when SetUp stopped halfway, so sockets that were not opened yet still hold
  // kInvalidSocket and are skipped.
  void TearDown() override {
    for (net::Socket s : {client_, server_, listener_}) {
      if (s != net::kInvalidSocket) net::CloseSocket(s);
    }
    net::Cleanup();
  }

  void CloseClient() {
    ASSERT_EQ(net::CloseSocket(client_), 0);
    // Without this, TearDown would close the same socket number again.
    client_ = net::kInvalidSocket;
  }

  // Waits on the selected server socket, reading whatever arrives, until FD_CLOSE.
  // Gives the FD_CLOSE error, or -1 when it never came.
  int ServeUntilClose(std::string* received) {
    for (int round = 0; round < 20; ++round) {
      if (plat::WaitForSingleObject(event_.get(), kBound) != plat::kWaitObject0) return -1;
      net::NetworkEvents found{};
      if (net::EnumNetworkEvents(server_, event_.get(), &found) != 0) return -1;
      // Data is read before the close is looked at, so bytes reported together with FD_CLOSE are
      // not lost. One round takes at most 64 bytes.
      if (found.events & net::kFdRead) {
        char buffer[64];
        int n = net::Recv(server_, buffer, sizeof buffer);
        if (n > 0) received->append(buffer, n);
      }
      if (found.events & net::kFdClose) return found.errors[net::kFdCloseBit];
    }
    return -1;
  }

  net::Socket listener_ = net::kInvalidSocket;
  net::Socket client_ = net::kInvalidSocket;
  net::Socket server_ = net::kInvalidSocket;
  plat::ScopedEvent event_;
  uint16_t port_ = 0;
};
