#include "platform/net.h"

#include <winsock2.h>
#include <mstcpip.h>

#include "platform/event.h"
#include "platform/internal/handle_win.h"
#include "platform/wait.h"

namespace plat::net {
namespace {

SOCKET Sock(Socket socket) {
  return static_cast<SOCKET>(socket);
}

int Check(int result) {
  return result == SOCKET_ERROR ? kSocketError : 0;
}

sockaddr_in Ipv4(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = port;
  return a;
}

}  // namespace

int Startup(uint16_t requestedVersion, uint16_t* grantedVersion) {
  WSADATA data;
  int result = WSAStartup(requestedVersion, &data);
  if (result == 0 && grantedVersion != nullptr) *grantedVersion = data.wVersion;
  return result;
}

int Cleanup() {
  return Check(WSACleanup());
}

int LastError() {
  return WSAGetLastError();
}

Socket OpenTcpSocket() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  return s == INVALID_SOCKET ? kInvalidSocket : static_cast<Socket>(s);
}

int Connect(Socket socket, uint32_t address, uint16_t port) {
  sockaddr_in a = Ipv4(address, port);
  return Check(connect(Sock(socket), reinterpret_cast<sockaddr*>(&a), sizeof a));
}

int Bind(Socket socket, uint32_t address, uint16_t port) {
  sockaddr_in a = Ipv4(address, port);
  return Check(bind(Sock(socket), reinterpret_cast<sockaddr*>(&a), sizeof a));
}

int Listen(Socket socket, int backlog) {
  return Check(listen(Sock(socket), backlog));
}

Socket Accept(Socket socket) {
  SOCKET s = accept(Sock(socket), nullptr, nullptr);
  return s == INVALID_SOCKET ? kInvalidSocket : static_cast<Socket>(s);
}

int LocalPort(Socket socket, uint16_t* port) {
  sockaddr_in a{};
  int size = sizeof a;
  if (getsockname(Sock(socket), reinterpret_cast<sockaddr*>(&a), &size) == SOCKET_ERROR) {
    return kSocketError;
  }
  *port = ntohs(a.sin_port);
  return 0;
}

int Send(Socket socket, const char* data, int length) {
  return send(Sock(socket), data, length, 0);
}

int Recv(Socket socket, char* buffer, int length) {
  return recv(Sock(socket), buffer, length, 0);
}

int RecvNoWait(Socket socket, char* buffer, int length) {
  // A readable blocking socket does not wait in recv, and its mode stays as it is:
  // it cannot be changed while the socket is event-selected.
  int readable = WaitReadable(socket, 0);
  if (readable < 0) return kSocketError;
  if (readable == 0) {
    WSASetLastError(WSAEWOULDBLOCK);
    return kSocketError;
  }
  return Recv(socket, buffer, length);
}

int Shutdown(Socket socket, int how) {
  return Check(shutdown(Sock(socket), how));
}

int CloseSocket(Socket socket) {
  return Check(closesocket(Sock(socket)));
}

int SetLinger(Socket socket, bool on, uint16_t seconds) {
  linger value{static_cast<u_short>(on ? 1 : 0), seconds};
  return Check(setsockopt(Sock(socket), SOL_SOCKET, SO_LINGER,
                          reinterpret_cast<const char*>(&value), sizeof value));
}

int SetNonBlocking(Socket socket, bool on) {
  u_long mode = on ? 1 : 0;
  return Check(ioctlsocket(Sock(socket), FIONBIO, &mode));
}

int SetKeepAlive(Socket socket, const KeepAlive& keepAlive) {
  BOOL on = TRUE;
  if (setsockopt(Sock(socket), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on),
                 sizeof on) == SOCKET_ERROR) {
    return kSocketError;
  }
  tcp_keepalive values{1, keepAlive.idleSeconds * 1000, keepAlive.intervalSeconds * 1000};
  DWORD returned = 0;
  return Check(WSAIoctl(Sock(socket), SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0,
                        &returned, nullptr, nullptr));
}

int SetUserTimeout(Socket socket, uint32_t timeoutMs) {
  // TCP_MAXRT: the retransmission limit in seconds; older systems refuse it.
  constexpr int kTcpMaxRt = 5;
  DWORD seconds = (timeoutMs + 999) / 1000;
  return Check(setsockopt(Sock(socket), IPPROTO_TCP, kTcpMaxRt,
                          reinterpret_cast<const char*>(&seconds), sizeof seconds));
}

int SetNoDelay(Socket socket, bool on) {
  BOOL value = on ? TRUE : FALSE;
  return Check(setsockopt(Sock(socket), IPPROTO_TCP, TCP_NODELAY,
                          reinterpret_cast<const char*>(&value), sizeof value));
}

int SocketOptionsForTesting(Socket socket, SocketOptions* options) {
  auto get = [socket](int level, int name, BOOL* value) {
    int size = sizeof *value;
    *value = FALSE;
    return getsockopt(Sock(socket), level, name, reinterpret_cast<char*>(value), &size) == 0;
  };
  BOOL keepAlive = FALSE, noDelay = FALSE;
  if (!get(SOL_SOCKET, SO_KEEPALIVE, &keepAlive) || !get(IPPROTO_TCP, TCP_NODELAY, &noDelay)) {
    return kSocketError;
  }
  *options = SocketOptions{keepAlive != FALSE, noDelay != FALSE, KeepAlive{0, 0, 0}, 0};
  return 0;
}

int EventSelect(Socket socket, Event event, long events) {
  return Check(WSAEventSelect(Sock(socket), win::ToSystem<WSAEVENT>(event), events));
}

int EnumNetworkEvents(Socket socket, Event event, NetworkEvents* out) {
  WSANETWORKEVENTS found{};
  if (WSAEnumNetworkEvents(Sock(socket), win::ToSystem<WSAEVENT>(event), &found) == SOCKET_ERROR) {
    return kSocketError;
  }
  out->events = found.lNetworkEvents;
  for (int i = 0; i < kFdMaxEvents; ++i)
    out->errors[i] = found.iErrorCode[i];
  return 0;
}

int WaitReadable(Socket socket, uint32_t timeoutMs) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Sock(socket), &readable);
  timeval limit{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
  int n = select(0, &readable, nullptr, nullptr, timeoutMs == kInfinite ? nullptr : &limit);
  if (n == SOCKET_ERROR) return kSocketError;
  return n > 0 ? 1 : 0;
}

uint16_t HostToNet16(uint16_t value) {
  return htons(value);
}
uint32_t HostToNet32(uint32_t value) {
  return htonl(value);
}
uint32_t LoopbackAddress() {
  return htonl(INADDR_LOOPBACK);
}

}  // namespace plat::net
