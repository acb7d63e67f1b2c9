/*
 * Takes marker-ended pieces out of the byte stream a client sends. ReadUntil searches the
 * connection's pending bytes first and calls ReceiveSome for more only when the marker is not
 * there yet. Bytes after the marker stay pending for the next call.
 */
#include "bench/driver/wire.h"

#include <vector>

#include "platform/net.h"

namespace bench {
namespace net = plat::net;

namespace {

bool ReceiveSome(scenario::Connection& c, Clock::time_point deadline) {
  // One buffer serves all calls, so two threads must not receive at the same time.
  static std::vector<char> buffer(1 << 18);
  Clock::time_point now = Clock::now();
  if (c.peerClosed || now >= deadline) return false;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
  // The cast cuts off part of a millisecond; with 0.4 ms left the wait would be 0, and the added 1
  // makes it a real wait.
  if (net::WaitReadable(c.socket, static_cast<uint32_t>(left) + 1) != 1) return false;
  int n = net::Recv(c.socket, buffer.data(), static_cast<int>(buffer.size()));
  if (n <= 0) {
    c.peerClosed = true;
    return false;
  }
  c.pending.append(buffer.data(), static_cast<size_t>(n));
  return true;
}

}  // namespace

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

bool ReadUntil(scenario::Connection& connection, const std::string& marker, uint32_t timeoutMs,
               std::string* taken, Clock::time_point* firstByte) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  if (firstByte != nullptr) *firstByte = Clock::now();
  bool waitingForFirst = firstByte != nullptr && connection.pending.empty();
  size_t from = 0;
  for (;;) {
    size_t at = connection.pending.find(marker, from);
    if (at != std::string::npos) {
      size_t end = at + marker.size();
      taken->assign(connection.pending, 0, end);
      connection.pending.erase(0, end);
      return true;
    }
    size_t held = connection.pending.size();
    // A marker may be split between two receives, so its length less one is searched again: with
    // 10 bytes held and a marker of 4, the next search starts at 7.
    from = held >= marker.size() ? held - marker.size() + 1 : 0;
    // On a time-out or a close, what has come stays pending and *taken is left untouched.
    if (!ReceiveSome(connection, deadline)) return false;
    if (waitingForFirst) {
      *firstByte = Clock::now();
      waitingForFirst = false;
    }
  }
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Moving on by one byte counts overlapping matches too: "aa" occurs twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

}  // namespace bench
