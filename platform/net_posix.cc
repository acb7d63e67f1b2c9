#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

#include "platform/event.h"
#include "platform/internal/event_posix.h"
#include "platform/wait.h"

namespace plat::net {
namespace {

constexpr int kWsaEFault = 10014;
constexpr int kWsaVersionNotSupported = 10092;
constexpr int kWsaSysCallFailure = 10107;

// What the kernel does not keep for us: the event selection of each socket, and
// the facts that make later errors read as they do on Windows.
struct SocketState {
  Event event = nullptr;
  long selected = 0;
  bool closeReported = false;    // FD_CLOSE is given once per selection
  bool connectReported = false;  // so is FD_CONNECT
  bool sendShutDown = false;     // a later EPIPE is WSAESHUTDOWN, not a reset
  bool reset = false;            // a reset stays the answer of every receive
};

struct NetState {
  std::mutex lock;
  std::map<int, SocketState> sockets;
  std::atomic<int> startups{0};
};

NetState& State() {
  static NetState state;
  return state;
}

int Fd(Socket socket) {
  return socket > 0x7fffffff ? -1 : static_cast<int>(socket);
}

int WsaCode(int error) {
  switch (error) {
    case EINTR:
      return kWsaEInterrupted;
    case EACCES:
      return 10013;
    case EFAULT:
      return kWsaEFault;
    case EINVAL:
      return kWsaEInvalid;
    case EMFILE:
      return 10024;
    case EAGAIN:
      return kWsaEWouldBlock;
    case EINPROGRESS:
      return kWsaEWouldBlock;  // a non-blocking connect, as Windows says it
    case EALREADY:
      return 10037;
    case EBADF:
    case ENOTSOCK:
      return kWsaENotSocket;
    case EDESTADDRREQ:
      return 10039;
    case EMSGSIZE:
      return kWsaEMessageSize;
    case EPROTOTYPE:
      return 10041;
    case ENOPROTOOPT:
      return 10042;
    case EPROTONOSUPPORT:
      return 10043;
    case EOPNOTSUPP:
      return 10045;
    case EAFNOSUPPORT:
      return 10047;
    case EADDRINUSE:
      return kWsaEAddressInUse;
    case EADDRNOTAVAIL:
      return 10049;
    case ENETDOWN:
      return kWsaENetDown;
    case ENETUNREACH:
      return kWsaENetUnreachable;
    case ENETRESET:
      return 10052;
    case ECONNABORTED:
      return kWsaEConnAborted;
    case ECONNRESET:
      return kWsaEConnReset;
    case ENOBUFS:
    case ENOMEM:
      return kWsaENoBuffers;
    case EISCONN:
      return 10056;
    case ENOTCONN:
      return kWsaENotConnected;
    case ETIMEDOUT:
      return kWsaETimedOut;
    case ECONNREFUSED:
      return kWsaEConnRefused;
    case EHOSTDOWN:
      return 10064;
    case EHOSTUNREACH:
      return kWsaEHostUnreachable;
    default:
      return kWsaSysCallFailure;
  }
}

int Fail(int wsaCode) {
  SetLastError(static_cast<uint32_t>(wsaCode));
  return kSocketError;
}

int FailErrno() {
  return Fail(WsaCode(errno));
}

int Check(int result) {
  return result == 0 ? 0 : FailErrno();
}

// Runs fn on the socket's state (created on first use).
template <typename Fn>
auto WithState(int fd, Fn fn) {
  NetState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  return fn(state.sockets[fd]);
}

void NoteReset(int fd) {
  WithState(fd, [](SocketState& s) { s.reset = true; });
}

sockaddr_in Ipv4(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = port;
  return a;
}

// Network events of the socket now: what a zero-length peek can tell.
void Probe(int fd, long* events, int* closeError) {
  char byte;
  ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0) {
    *events = kFdRead;
  } else if (n == 0) {
    *events = kFdClose;
    *closeError = 0;
  } else if (errno != EAGAIN && errno != EINTR && errno != ENOTCONN) {
    *events = kFdClose;
    *closeError = WsaCode(errno);
  }
}

// The end of a selected connect, once: true when it has ended and *out says how.
// The socket then waits for what else is selected.
bool EnumConnectEvent(int fd, NetworkEvents* out) {
  NetState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  SocketState& s = state.sockets[fd];
  if (!(s.selected & kFdConnect) || s.connectReported) return false;
  pollfd p{fd, POLLOUT, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  s.connectReported = true;
  out->events = kFdConnect;
  out->errors[kFdConnectBit] = error == 0 ? 0 : WsaCode(error);
  posix::DetachSocket(s.event);
  if (s.selected & (kFdRead | kFdClose)) posix::AttachSocket(s.event, fd, false);
  return true;
}

int ReceiveWith(Socket socket, char* buffer, int length, int flags) {
  if (length < 0) return Fail(kWsaEInvalid);
  int fd = Fd(socket);
  ssize_t n;
  do {
    n = recv(fd, buffer, static_cast<size_t>(length), flags);
  } while (n < 0 && errno == EINTR);
  if (n > 0) return static_cast<int>(n);
  if (n < 0) {
    if (errno == ECONNRESET) NoteReset(fd);
    return FailErrno();
  }
  // Linux reports a reset once, then end of stream; Windows keeps reporting it.
  if (WithState(fd, [](SocketState& s) { return s.reset; })) return Fail(kWsaEConnReset);
  return 0;
}

}  // namespace

int Startup(uint16_t requestedVersion, uint16_t* grantedVersion) {
  int major = requestedVersion & 0xff;
  int minor = requestedVersion >> 8;
  if (major == 0) return kWsaVersionNotSupported;
  if (major > 2 || (major == 2 && minor > 2)) major = 2, minor = 2;
  if (grantedVersion != nullptr) *grantedVersion = static_cast<uint16_t>(major | (minor << 8));
  State().startups.fetch_add(1);
  return 0;
}

int Cleanup() {
  std::atomic<int>& startups = State().startups;
  int count = startups.load();
  while (count > 0 && !startups.compare_exchange_weak(count, count - 1)) {
  }
  return count > 0 ? 0 : Fail(kWsaNotInitialised);
}

int LastError() {
  return static_cast<int>(GetLastError());
}

Socket OpenTcpSocket() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    FailErrno();
    return kInvalidSocket;
  }
  return static_cast<Socket>(fd);
}

int Connect(Socket socket, uint32_t address, uint16_t port) {
  sockaddr_in a = Ipv4(address, port);
  return Check(connect(Fd(socket), reinterpret_cast<sockaddr*>(&a), sizeof a));
}

int Bind(Socket socket, uint32_t address, uint16_t port) {
  sockaddr_in a = Ipv4(address, port);
  return Check(bind(Fd(socket), reinterpret_cast<sockaddr*>(&a), sizeof a));
}

int Listen(Socket socket, int backlog) {
  return Check(listen(Fd(socket), backlog));
}

Socket Accept(Socket socket) {
  int fd;
  do {
    fd = accept4(Fd(socket), nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    FailErrno();
    return kInvalidSocket;
  }
  // Windows gives the accepted socket the listener's blocking mode.
  int flags = fcntl(Fd(socket), F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return static_cast<Socket>(fd);
}

int LocalPort(Socket socket, uint16_t* port) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&a), &size) != 0) return FailErrno();
  *port = ntohs(a.sin_port);
  return 0;
}

int Send(Socket socket, const char* data, int length) {
  if (length < 0) return Fail(kWsaEInvalid);
  int fd = Fd(socket);
  ssize_t n;
  do {
    n = send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) return static_cast<int>(n);
  if (errno == ECONNRESET) NoteReset(fd);
  if (errno == EPIPE) {
    // Linux says EPIPE both after our own shutdown and once a reset has been read.
    bool ours = WithState(fd, [](SocketState& s) { return s.sendShutDown; });
    return Fail(ours ? kWsaEShutdown : kWsaEConnReset);
  }
  return FailErrno();
}

int Recv(Socket socket, char* buffer, int length) {
  return ReceiveWith(socket, buffer, length, 0);
}

int RecvNoWait(Socket socket, char* buffer, int length) {
  return ReceiveWith(socket, buffer, length, MSG_DONTWAIT);
}

int Shutdown(Socket socket, int how) {
  int mode = how == kShutdownReceive ? SHUT_RD
             : how == kShutdownSend  ? SHUT_WR
             : how == kShutdownBoth  ? SHUT_RDWR
                                     : -1;
  if (mode < 0) return Fail(kWsaEInvalid);
  int fd = Fd(socket);
  if (shutdown(fd, mode) != 0) return FailErrno();
  if (how != kShutdownReceive) WithState(fd, [](SocketState& s) { s.sendShutDown = true; });
  return 0;
}

int CloseSocket(Socket socket) {
  int fd = Fd(socket);
  {
    NetState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    auto it = state.sockets.find(fd);
    if (it != state.sockets.end()) {
      // An event must never go on polling a descriptor that may be reused.
      if (it->second.selected != 0) posix::DetachSocket(it->second.event);
      state.sockets.erase(it);
    }
  }
  return Check(close(fd));
}

int SetLinger(Socket socket, bool on, uint16_t seconds) {
  linger value{on ? 1 : 0, seconds};
  return Check(setsockopt(Fd(socket), SOL_SOCKET, SO_LINGER, &value, sizeof value));
}

int SetKeepAlive(Socket socket, const KeepAlive& keepAlive) {
  int fd = Fd(socket);
  int on = 1;
  int idle = static_cast<int>(keepAlive.idleSeconds);
  int interval = static_cast<int>(keepAlive.intervalSeconds);
  int probes = static_cast<int>(keepAlive.probes);
  if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
      setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0 ||
      setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0 ||
      setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) != 0) {
    return FailErrno();
  }
  return 0;
}

int SetUserTimeout(Socket socket, uint32_t timeoutMs) {
  unsigned int value = timeoutMs;
  return Check(setsockopt(Fd(socket), IPPROTO_TCP, TCP_USER_TIMEOUT, &value, sizeof value));
}

int SetNoDelay(Socket socket, bool on) {
  int value = on ? 1 : 0;
  return Check(setsockopt(Fd(socket), IPPROTO_TCP, TCP_NODELAY, &value, sizeof value));
}

int SocketOptionsForTesting(Socket socket, SocketOptions* options) {
  int fd = Fd(socket);
  auto get = [fd](int level, int name, int* value) {
    socklen_t size = sizeof *value;
    return getsockopt(fd, level, name, value, &size) == 0;
  };
  int keepAlive = 0, noDelay = 0, idle = 0, interval = 0, probes = 0, userTimeout = 0;
  if (!get(SOL_SOCKET, SO_KEEPALIVE, &keepAlive) || !get(IPPROTO_TCP, TCP_NODELAY, &noDelay) ||
      !get(IPPROTO_TCP, TCP_KEEPIDLE, &idle) || !get(IPPROTO_TCP, TCP_KEEPINTVL, &interval) ||
      !get(IPPROTO_TCP, TCP_KEEPCNT, &probes) ||
      !get(IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout)) {
    return FailErrno();
  }
  *options = SocketOptions{keepAlive != 0, noDelay != 0,
                           KeepAlive{static_cast<uint32_t>(idle), static_cast<uint32_t>(interval),
                                     static_cast<uint32_t>(probes)},
                           static_cast<uint32_t>(userTimeout)};
  return 0;
}

int SetNonBlocking(Socket socket, bool on) {
  int fd = Fd(socket);
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return FailErrno();
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return Check(fcntl(fd, F_SETFL, flags));
}

int EventSelect(Socket socket, Event event, long events) {
  int fd = Fd(socket);
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) return Fail(kWsaENotSocket);
  if ((events & ~(kFdRead | kFdConnect | kFdClose)) != 0) return Fail(kWsaEInvalid);
  if (events != 0 && SetNonBlocking(socket, true) != 0) return kSocketError;
  NetState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  SocketState& s = state.sockets[fd];
  if (s.selected != 0) posix::DetachSocket(s.event);
  s.event = nullptr;
  s.selected = 0;
  s.closeReported = false;
  s.connectReported = false;
  if (events == 0) return 0;
  if (!posix::AttachSocket(event, fd, (events & kFdConnect) != 0)) return Fail(kWsaEInvalid);
  s.event = event;
  s.selected = events;
  return 0;
}

int EnumNetworkEvents(Socket socket, Event event, NetworkEvents* out) {
  if (out == nullptr) return Fail(kWsaEFault);
  int fd = Fd(socket);
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) return Fail(kWsaENotSocket);
  *out = NetworkEvents{};
  if (EnumConnectEvent(fd, out)) {
    if (event != nullptr && !ResetEvent(event)) return Fail(kWsaEInvalid);
    return 0;
  }
  long events = 0;
  int closeError = 0;
  Probe(fd, &events, &closeError);
  {
    NetState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    SocketState& s = state.sockets[fd];
    if (closeError == kWsaEConnReset) s.reset = true;
    if (events == kFdClose && (s.closeReported || !(s.selected & kFdClose))) events = 0;
    events &= s.selected;
    if (events == kFdClose) {
      out->errors[kFdCloseBit] = closeError;
      s.closeReported = true;
      // Nothing further can happen on it: the event stops being signalled, as the
      // Windows event is reset and FD_CLOSE never comes again.
      posix::DetachSocket(s.event);
    }
  }
  out->events = events;
  if (event != nullptr && !ResetEvent(event)) return Fail(kWsaEInvalid);
  return 0;
}

int WaitReadable(Socket socket, uint32_t timeoutMs) {
  pollfd p{Fd(socket), POLLIN | POLLRDHUP, 0};
  int timeout = timeoutMs == kInfinite
                    ? -1
                    : static_cast<int>(timeoutMs > 0x7fffffff ? 0x7fffffff : timeoutMs);
  int n;
  do {
    n = poll(&p, 1, timeout);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return FailErrno();
  if (n > 0 && (p.revents & POLLNVAL)) return Fail(kWsaENotSocket);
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
