// Accepts one connection on loopback and keeps every byte the peer sends, until
// the peer closes it, so a script can compare a client's messages byte for byte.
// Usage: record_connection OUTPUT TIMEOUT_MS
// Prints "listening on 127.0.0.1:PORT" once it listens. Exit status 0 when the peer closed
// the connection, 1 when it did not connect or close within the time, 2 for wrong
// arguments or a socket that could not be set up.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/net.h"

namespace {

namespace net = plat::net;

// The milliseconds left of the whole time, 0 once it is over.
uint32_t Left(uint64_t start, uint32_t timeoutMs) {
  uint64_t spent = plat::GetTickCount() - start;
  return spent >= timeoutMs ? 0 : static_cast<uint32_t>(timeoutMs - spent);
}

net::Socket Listen(uint16_t* port) {
  net::Socket listener = net::OpenTcpSocket();
  if (listener == net::kInvalidSocket) return listener;
  if (net::Bind(listener, net::LoopbackAddress(), 0) != 0 || net::Listen(listener, 1) != 0 ||
      net::LocalPort(listener, port) != 0) {
    net::CloseSocket(listener);
    return net::kInvalidSocket;
  }
  return listener;
}

// Receives until the peer closes; false when the time runs out first.
bool Record(net::Socket peer, uint64_t start, uint32_t timeoutMs, std::string* bytes) {
  char buffer[4096];
  for (;;) {
    uint32_t left = Left(start, timeoutMs);
    if (left == 0 || net::WaitReadable(peer, left) != 1) return false;
    int got = net::Recv(peer, buffer, sizeof buffer);
    if (got <= 0) return true;  // closed in order, or reset: either way it ended
    bytes->append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT TIMEOUT_MS\n", argv[0]);
    return 2;
  }
  const auto timeoutMs = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  uint16_t unused = 0;
  if (net::Startup(0x0002, &unused) != 0) return 2;
  uint16_t port = 0;
  net::Socket listener = Listen(&port);
  if (listener == net::kInvalidSocket) {
    std::fprintf(stderr, "cannot listen: %d\n", net::LastError());
    return 2;
  }
  std::printf("listening on 127.0.0.1:%u\n", port);
  std::fflush(stdout);

  const uint64_t start = plat::GetTickCount();
  std::string bytes;
  bool closed = false;
  if (net::WaitReadable(listener, timeoutMs) == 1) {
    net::Socket peer = net::Accept(listener);
    if (peer != net::kInvalidSocket) {
      closed = Record(peer, start, timeoutMs, &bytes);
      net::CloseSocket(peer);
    }
  }
  net::CloseSocket(listener);
  net::Cleanup();

  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    if (out != nullptr) std::fclose(out);
    return 2;
  }
  std::fclose(out);
  if (!closed) std::fprintf(stderr, "the peer did not connect and close in time\n");
  return closed ? 0 : 1;
}
