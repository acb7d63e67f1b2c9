// A connected pair of loopback TCP sockets: the client side is what the code
// under test sends on, the server side reads what arrived.
#pragma once

#include <string>

#include "platform/net.h"

class SocketPair {
 public:
  SocketPair() {
    namespace net = plat::net;
    uint16_t granted = 0;
    started_ = net::Startup(0x0002, &granted) == 0;
    net::Socket listener = net::OpenTcpSocket();
    uint16_t port = 0;
    if (listener == net::kInvalidSocket || net::Bind(listener, net::LoopbackAddress(), 0) != 0 ||
        net::Listen(listener, 1) != 0 || net::LocalPort(listener, &port) != 0) {
      if (listener != net::kInvalidSocket) net::CloseSocket(listener);
      return;
    }
    client_ = net::OpenTcpSocket();
    if (client_ != net::kInvalidSocket &&
        net::Connect(client_, net::LoopbackAddress(), net::HostToNet16(port)) == 0) {
      server_ = net::Accept(listener);
    }
    net::CloseSocket(listener);
  }
  ~SocketPair() {
    if (client_ != plat::net::kInvalidSocket) plat::net::CloseSocket(client_);
    if (server_ != plat::net::kInvalidSocket) plat::net::CloseSocket(server_);
    if (started_) plat::net::Cleanup();
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;

  bool ok() const { return server_ != plat::net::kInvalidSocket; }
  plat::net::Socket client() const { return client_; }
  plat::net::Socket server() const { return server_; }

  // Everything sent on the client side so far: its sending side is shut down and
  // the server side read to the end (each read waits at most 5 s).
  std::string Drain() {
    plat::net::Shutdown(client_, plat::net::kShutdownSend);
    std::string received;
    char buffer[8192];
    while (plat::net::WaitReadable(server_, 5000) == 1) {
      int got = plat::net::Recv(server_, buffer, sizeof buffer);
      if (got <= 0) break;
      received.append(buffer, got);
    }
    return received;
  }

 private:
  bool started_ = false;
  plat::net::Socket client_ = plat::net::kInvalidSocket;
  plat::net::Socket server_ = plat::net::kInvalidSocket;
};
