// The window socket's line as another process of the user writes it: read by the
// window's side from a real socket. A line that is taken gives values that, sent
// again the way a sender writes them, read back the same; nothing is taken from
// input without a newline.
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/internal/window_line_posix.h"
#include "tests/fuzz/fuzz_support.h"

namespace pelorin::fuzz {
namespace {

// Well inside a socket pair's buffer, and far beyond the longest line taken.
constexpr size_t kMaxInput = 4096;

struct Line {
  bool taken = false;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// What the window's side takes from a sender that wrote the bytes and closed.
Line Read(const std::string& bytes) {
  Line line;
  int fds[2];
  FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
  FUZZ_CHECK(write(fds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  shutdown(fds[1], SHUT_WR);
  line.taken = plat::posix::ReadMessageLine(fds[0], &line.message, &line.wParam, &line.lParam);
  close(fds[0]);
  close(fds[1]);
  return line;
}

}  // namespace
}  // namespace pelorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelorin::fuzz;
  if (size > kMaxInput) return 0;
  const std::string input = AsText(data, size);
  Line line = Read(input);
  if (!line.taken) return 0;
  FUZZ_CHECK(input.find('\n') != std::string::npos);
  const std::string again = std::to_string(line.message) + " " +
                            std::to_string(static_cast<unsigned long long>(line.wParam)) + " " +
                            std::to_string(static_cast<long long>(line.lParam)) + "\n";
  Line back = Read(again);
  FUZZ_CHECK(back.taken);
  FUZZ_CHECK(back.message == line.message && back.wParam == line.wParam &&
             back.lParam == line.lParam);
  return 0;
}
