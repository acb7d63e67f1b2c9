// The client's diagnostic lines: one line per event a person needs, each written
// whole, so lines of two threads never mix. POSIX: standard error (the journal
// under systemd). Windows: the debugger (OutputDebugStringA) and, when set, a file
// the lines are appended to.
//
// Nothing is written until a program sets a level: the launcher and the modules,
// which share this layer, stay silent.
#pragma once

#include <cstdarg>
#include <string>

namespace plat::log {

constexpr int kSilent = 0;
constexpr int kEvents = 1;    // failures, connections, settings, modules, the spooler
constexpr int kMessages = 2;  // also the header line of every message

void SetLevel(int level);
int Level();
inline bool Enabled(int level) {
  return level > kSilent && Level() >= level;
}

// Windows: the file each line is also appended to; empty for none. POSIX: unused.
void SetFile(const std::string& path);

// Writes "Pelorin: " and the text (printf format) as one line, when the level is
// enabled. Line ends inside the text become spaces.
void Line(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LineV(int level, const char* format, va_list arguments);

// The sink of one finished line (ending in a line feed): one write.
void WriteLine(const std::string& line);

}  // namespace plat::log
