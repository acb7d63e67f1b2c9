// The client's diagnostics: the level chosen by PELORIN_LOG or the LogLevel
// setting, and lines that are said once per process however often their cause is
// met (a setting is read at each use). The lines themselves go through
// plat::log::Line.
#pragma once

#include <string>

#include "platform/log.h"

namespace pelorin {

// Sets the level (PELORIN_LOG, else LogLevel) and, on Windows, the LogFile.
void StartLog();

// Says the line when the level is enabled and nothing was said under this key
// before in this process.
void LineOnce(const std::string& key, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Forgets what was said and returns to silence.
void ResetLogForTesting();

}  // namespace pelorin
