#include "client/app/receive_ahead.h"

#include <cstring>

#include "client/base/system_calls.h"

namespace pelorin {
namespace {

constexpr int kAheadSize = 65536;

struct ReceivedAhead {
  plat::net::Socket socket = plat::net::kInvalidSocket;
  int start = 0;
  int end = 0;
  char bytes[kAheadSize];
};
// The event loop's thread alone receives.
ReceivedAhead ahead;

int TakeHeld(char* buffer, int length) {
  int n = length < ahead.end - ahead.start ? length : ahead.end - ahead.start;
  std::memcpy(buffer, ahead.bytes + ahead.start, static_cast<size_t>(n));
  ahead.start += n;
  return n;
}

}  // namespace

int RecvAhead(plat::net::Socket socket, char* buffer, int length) {
  if (length <= 0) return Sys().recvNoWait(socket, buffer, length);
  if (HasReceivedAhead(socket)) return TakeHeld(buffer, length);
  ForgetReceivedAhead();
  // A large receive needs no copy through the buffer.
  if (length >= kAheadSize) return Sys().recvNoWait(socket, buffer, length);
  int received = Sys().recvNoWait(socket, ahead.bytes, kAheadSize);
  if (received <= 0) return received;
  ahead.socket = socket;
  ahead.end = received;
  return TakeHeld(buffer, length);
}

bool HasReceivedAhead(plat::net::Socket socket) {
  return ahead.socket == socket && ahead.start < ahead.end;
}

void ForgetReceivedAhead() {
  ahead.socket = plat::net::kInvalidSocket;
  ahead.start = ahead.end = 0;
}

}  // namespace pelorin
