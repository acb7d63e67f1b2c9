// TCP sockets over IPv4 with the Windows Sockets semantics and error numbers:
// start-up and clean-up, blocking sends and receives, shutdown and linger, the
// non-blocking mode, and the event selection of FD_READ and FD_CLOSE.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace plat::net {

using Socket = uintptr_t;
constexpr Socket kInvalidSocket = ~static_cast<Socket>(0);
constexpr int kSocketError = -1;

// Windows Sockets error numbers, as LastError gives them.
constexpr int kWsaEInterrupted = 10004;
constexpr int kWsaEInvalid = 10022;
constexpr int kWsaEWouldBlock = 10035;
constexpr int kWsaENotSocket = 10038;
constexpr int kWsaEMessageSize = 10040;
constexpr int kWsaEAddressInUse = 10048;
constexpr int kWsaENetDown = 10050;
constexpr int kWsaENetUnreachable = 10051;
constexpr int kWsaEConnAborted = 10053;
constexpr int kWsaEConnReset = 10054;
constexpr int kWsaENoBuffers = 10055;
constexpr int kWsaENotConnected = 10057;
constexpr int kWsaEShutdown = 10058;
constexpr int kWsaETimedOut = 10060;
constexpr int kWsaEConnRefused = 10061;
constexpr int kWsaEHostUnreachable = 10065;
constexpr int kWsaNotInitialised = 10093;

// Network event bits and their places in NetworkEvents::errors.
constexpr long kFdRead = 0x01;
constexpr long kFdConnect = 0x10;
constexpr long kFdClose = 0x20;
constexpr int kFdReadBit = 0;
constexpr int kFdConnectBit = 4;
constexpr int kFdCloseBit = 5;
constexpr int kFdMaxEvents = 10;

constexpr int kShutdownReceive = 0;
constexpr int kShutdownSend = 1;
constexpr int kShutdownBoth = 2;

// WSAStartup and WSACleanup: 0 on success. Versions are major in the low byte,
// minor in the high byte, as Windows gives them (2.0 is 0x0002); asking for more than
// 2.2 grants 2.2. Startup gives its error (10092 for version 0.x) rather than setting
// LastError. On POSIX the other calls also work before Startup.
int Startup(uint16_t requestedVersion, uint16_t* grantedVersion);
int Cleanup();
// The error of the calling thread's last failed socket call. On POSIX the errno of the
// call mapped to its Windows Sockets number (unmapped ones give 10107); EPIPE is 10058
// after this side shut down sending and 10054 otherwise (the connection was reset).
int LastError();

// socket(AF_INET, SOCK_STREAM, IPPROTO_TCP); kInvalidSocket on failure.
Socket OpenTcpSocket();
// Addresses and ports in network byte order, as inet_addr and HostToNet16 give them.
// On a non-blocking socket a connect that has not finished fails with 10035; the
// selection of FD_CONNECT reports its end.
int Connect(Socket socket, uint32_t address, uint16_t port);
int Bind(Socket socket, uint32_t address, uint16_t port);
int Listen(Socket socket, int backlog);
Socket Accept(Socket socket);
// The port the socket is bound to, in host byte order (for a listener bound to 0).
int LocalPort(Socket socket, uint16_t* port);
// Send never raises a signal. After a reset every Recv gives 10054, as on Windows.
int Send(Socket socket, const char* data, int length);
int Recv(Socket socket, char* buffer, int length);
// Recv that never waits, whatever the socket's mode: kSocketError with 10035 when
// nothing has arrived yet.
int RecvNoWait(Socket socket, char* buffer, int length);
int Shutdown(Socket socket, int how);
int CloseSocket(Socket socket);
// SO_LINGER with l_onoff and l_linger.
int SetLinger(Socket socket, bool on, uint16_t seconds);
// ioctlsocket FIONBIO. An accepted socket has the listener's mode.
int SetNonBlocking(Socket socket, bool on);

// TCP keep-alive: after idleSeconds without traffic a probe every intervalSeconds,
// and the peer counts as gone after `probes` unanswered ones; a receive then fails
// and the socket reads as closed with 10060. Windows takes the idle and interval
// times and keeps its own probe count (10) where it cannot be set.
struct KeepAlive {
  uint32_t idleSeconds;
  uint32_t intervalSeconds;
  uint32_t probes;
};
int SetKeepAlive(Socket socket, const KeepAlive& keepAlive);
// How long sent data may stay unacknowledged before the connection counts as
// broken (TCP_USER_TIMEOUT on Linux, TCP_MAXRT on Windows, in whole seconds there);
// a receive then fails and the socket reads as closed with 10060.
int SetUserTimeout(Socket socket, uint32_t timeoutMs);
// TCP_NODELAY: small sends go out at once instead of waiting for an acknowledgement.
int SetNoDelay(Socket socket, bool on);

// What the system reports of the options above, for tests; times it does not
// report (Windows) read as 0.
struct SocketOptions {
  bool keepAlive;
  bool noDelay;
  KeepAlive times;
  uint32_t userTimeoutMs;
};
int SocketOptionsForTesting(Socket socket, SocketOptions* options);

// WSAEventSelect: with events not 0 the event is signalled while one of them is
// pending and the socket becomes non-blocking; 0 ends the association (the socket
// stays non-blocking until SetNonBlocking turns that off). The POSIX layer selects
// FD_READ, FD_CONNECT and FD_CLOSE only (other bits give 10022); there the event must
// outlive the selection: end it, or close the socket, before closing the event.
int EventSelect(Socket socket, Event event, long events);

struct NetworkEvents {
  long events;
  int errors[kFdMaxEvents];
};
// WSAEnumNetworkEvents: FD_READ while data is waiting; FD_CLOSE with error 0
// (orderly close) or the Windows Sockets code once no data remains, once per
// selection; FD_CONNECT once the connect has ended, with 0 or the reason it
// failed (10061 refused, 10060 timed out, ...). Resets the event.
int EnumNetworkEvents(Socket socket, Event event, NetworkEvents* events);

// Waits until the socket is readable (data, a connection to accept, or its close):
// 1 readable, 0 time-out, kSocketError on failure. For servers and tests.
int WaitReadable(Socket socket, uint32_t timeoutMs);

uint16_t HostToNet16(uint16_t value);
uint32_t HostToNet32(uint32_t value);
// 127.0.0.1 in network byte order.
uint32_t LoopbackAddress();

}  // namespace plat::net
