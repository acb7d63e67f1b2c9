// A private Linux desktop for the tests, every part started in a scratch directory
// and ended by the test: a session bus (dbus-daemon), a virtual screen (Xvfb), the
// dunst notification server, and a StatusNotifierWatcher stand-in. Fakes of dmenu
// and xdg-open record what dunst offered and what was opened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/child.h"
#include "tests/desktopui/bus_probe.h"

namespace desktoptest {

inline constexpr uint32_t kDesktopWaitMs = 10000;

struct Desktop {
  std::string dir;
  std::string busAddress;
  std::string display;     // ":N"
  std::string screenFile;  // Xvfb's frame buffer
  plat::testing::Child* bus = nullptr;
  plat::testing::Child* screen = nullptr;
  plat::testing::Child* dunst = nullptr;
  plat::testing::Child* watcher = nullptr;
  Probe probe;  // the test's own connection to the bus
};

// The programs the desktop needs that this machine lacks, or empty.
std::string MissingPrograms();

// Each gives false with the reason in *why. The bus comes first.
bool StartBus(Desktop* d, const std::string& tag, std::string* why);
bool StartScreen(Desktop* d, std::string* why);
bool StartDunst(Desktop* d, std::string* why);
bool StartWatcher(Desktop* d, std::string* why);
// Ends every part by its process and removes the directory.
void StopDesktop(Desktop* d, bool keepDirectory);

// The variables a desktop program (the client) runs with here; xdg-open is the fake.
std::vector<std::string> DesktopEnvironment(const Desktop& d);

// One notification as dunst showed it.
struct Shown {
  uint32_t id = 0;  // the server's number
  std::string app;
  std::string summary;
  std::string urgency;  // LOW, NORMAL, CRITICAL
  std::string body;
};
// What dunst has shown so far, oldest first, once there are at least count (or the
// time ran out).
std::vector<Shown> WaitForShown(const Desktop& d, size_t count, uint32_t timeoutMs);
// `dunstctl count displayed`, or -1 when it fails.
int DisplayedCount(const Desktop& d);
bool WaitForDisplayedCount(const Desktop& d, int count, uint32_t timeoutMs);
// Runs dunstctl with the arguments; false when it fails.
bool Dunstctl(const Desktop& d, const std::vector<std::string>& args, std::string* out = nullptr);
// Opens dunst's context menu, in which the fake dmenu takes the first line that
// contains `choice` (none: it takes nothing). Gives every line dunst offered.
std::vector<std::string> ChooseInContextMenu(const Desktop& d, const std::string& choice);
// The links given to xdg-open, once there are at least count (or the time ran out).
std::vector<std::string> WaitForOpened(const Desktop& d, size_t count, uint32_t timeoutMs);

// The lines of a child's output that begin with the prefix, once there are at
// least count (or the time ran out).
std::vector<std::string> WaitForOutputLines(plat::testing::Child* child, const std::string& prefix,
                                            size_t count, uint32_t timeoutMs);

}  // namespace desktoptest
