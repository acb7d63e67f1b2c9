#include "platform/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace plat::log {
namespace {

constexpr char kPrefix[] = "Pelorin: ";
// Room for a line with a host name, a path and a system error text.
constexpr size_t kMaxLine = 1024;

std::atomic<int> level{kSilent};

}  // namespace

void SetLevel(int value) {
  level.store(value, std::memory_order_relaxed);
}

int Level() {
  return level.load(std::memory_order_relaxed);
}

void Line(int at, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LineV(at, format, arguments);
  va_end(arguments);
}

void LineV(int at, const char* format, va_list arguments) {
  if (!Enabled(at)) return;
  char text[kMaxLine];
  if (std::vsnprintf(text, sizeof text, format, arguments) < 0) return;
  std::string line = kPrefix;
  line += text;
  // One event, one line, whatever a text brought along.
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  line += '\n';
  WriteLine(line);
}

}  // namespace plat::log
