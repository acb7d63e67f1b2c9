#include "launcher/debug_log.h"

#include <cstdio>

#include "platform/error_text.h"

namespace quillet {
namespace {

LogState state;

// Texts go out as they are: a "%" in them is printed, never interpreted.
void write(const std::string& line) {
  if (state.capture != nullptr) {
    *state.capture += line;
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string textOf(const char* text) {
  return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

LogState& logState() {
  return state;
}

void resetLogState() {
  state = LogState{};
}

void logLine(const char* text) {
  if (!state.debugMode) return;
  write(textOf(text) + "\n");
}

void logNumber(const char* text, int32_t number) {
  if (!state.debugMode) return;
  write(textOf(text) + " >>" + std::to_string(number) + "<<\n");
}

void logSystemError(const char* text, int32_t code) {
  if (!state.debugMode) return;
  write(textOf(text) + " {" + std::to_string(code) +
        "}: " + plat::SystemErrorText(static_cast<uint32_t>(code)) + "\n");
}

}  // namespace quillet
