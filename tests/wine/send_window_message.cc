// Sends one message to the top-level window of a class, as another program of
// the desktop would, and prints the window procedure's result.
// Usage: send_window_message CLASS MESSAGE WPARAM LPARAM TIMEOUT_MS
// Exit status 0 when the window answered, 1 when none answered in time, 2 for
// wrong arguments.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/testing/window_message.h"

namespace {

bool ParseNumber(const char* text, long long* value) {
  char* end = nullptr;
  *value = std::strtoll(text, &end, 0);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  long long numbers[4];
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s CLASS MESSAGE WPARAM LPARAM TIMEOUT_MS\n", argv[0]);
    return 2;
  }
  for (int i = 0; i < 4; ++i) {
    if (!ParseNumber(argv[i + 2], &numbers[i]) || (i != 2 && numbers[i] < 0)) {
      std::fprintf(stderr, "not a number: %s\n", argv[i + 2]);
      return 2;
    }
  }
  auto timeoutMs = static_cast<uint32_t>(numbers[3]);
  if (!plat::testing::WaitForWindow(argv[1], timeoutMs)) {
    std::fprintf(stderr, "no window of class %s\n", argv[1]);
    return 1;
  }
  intptr_t result = 0;
  if (!plat::testing::SendWindowMessage(argv[1], static_cast<uint32_t>(numbers[0]),
                                        static_cast<uintptr_t>(numbers[1]),
                                        static_cast<intptr_t>(numbers[2]), &result, timeoutMs)) {
    std::fprintf(stderr, "no answer from the window of class %s\n", argv[1]);
    return 1;
  }
  std::printf("result=%lld\n", static_cast<long long>(result));
  return 0;
}
