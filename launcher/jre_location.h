// Where the Java runtime is: the registry read, the default directory's test and
// the wait between registry attempts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace quillet {

// The text of the value below HKEY_LOCAL_MACHINE (at most 259 bytes), or the
// default text when anything fails.
std::string getQuilletJREPath(const std::string& keyPath, const std::string& valueName,
                              const std::string& defaultText);

// Whether the path may stand in the patcher's PATH: absolute (a relative one
// names a place below whatever the working directory is) and without the list
// separator (which would add entries of its own). Logs why one is refused; the
// empty path is refused without a line (it is what a failed lookup gives).
bool usableJrePath(const std::string& path);

// Whether the process can make the path its working directory; the working
// directory is put back afterwards (unless it could not be read).
bool directoryExists(const std::string& path);

// The clock of a wait; tests give their own.
struct WaitClock {
  plat::WallClock (*now)();
  void (*sleep)(uint32_t milliseconds);
};
extern const WaitClock kSystemClock;

// Returns once the wall clock has advanced by the seconds from the wait's own
// start, to the millisecond (started at 10.900 s, a wait of 2 returns at
// 12.900 s). Sleeps to that point in one go, and again for what is left when
// the clock reads short of it on waking (set back, or a sleep cut short).
void waitSeconds(int seconds, const WaitClock& clock = kSystemClock);

}  // namespace quillet
