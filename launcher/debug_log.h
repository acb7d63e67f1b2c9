// The launcher's diagnostic log: lines on standard error, only in debug mode.
#pragma once

#include <cstdint>
#include <string>

namespace quillet {

struct LogState {
  bool debugMode = false;  // set once by the main flow for "-debug"
  // When set, lines go here instead of standard error (for tests).
  std::string* capture = nullptr;
};

LogState& logState();
void resetLogState();

// "%s\n"
void logLine(const char* text);
// "%s >>%ld<<\n"
void logNumber(const char* text, int32_t number);
// "%s {%ld}: %s\n" with the system's text for the code, as the system gives it.
void logSystemError(const char* text, int32_t code);

inline void logLine(const std::string& text) {
  logLine(text.c_str());
}

}  // namespace quillet
