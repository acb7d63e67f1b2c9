// Internal to the POSIX layer: the power and session notices of systemd-logind,
// for one thread's message loop, as the window messages Windows sends for the
// same moments. The watch holds a delay inhibitor lock ("sleep:shutdown"), so
// that a coming suspend or shutdown waits for the windows' answers: it lets go
// of the lock once a query is answered and takes it again after the resume.
// It follows logind's name on the bus: a logind that starts after the watch, or
// again after it ended, is given a new lock request.
//
//   PrepareForSleep(true)       WM_POWERBROADCAST, PBT_APMQUERYSUSPEND (a query)
//   PrepareForSleep(false)      WM_POWERBROADCAST, PBT_APMRESUMESUSPEND
//   PrepareForShutdown(true)    WM_QUERYENDSESSION (a query)
//   PrepareForShutdown(false)   WM_ENDSESSION with wParam 0: the end was cancelled
#pragma once

#include <poll.h>

#include <cstdint>
#include <vector>

namespace plat::posix {

struct LogindWatch;

struct PowerNotice {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// Connects to the system bus (DBUS_SYSTEM_BUS_ADDRESS, else the system's), asks
// for logind's signals and for the lock, given who and why. Null without a
// system bus; without logind on it, the watch waits for logind to appear.
LogindWatch* OpenLogindWatch(const char* who, const char* why);
void CloseLogindWatch(LogindWatch* watch);

// The descriptor to poll, and the longest the poll may wait (-1: no limit).
pollfd LogindPollTarget(LogindWatch* watch, int* timeoutMs);
// Reads what the bus has, without blocking, and adds the notices that came.
// False once the watch has ended (the bus went away).
bool ServeLogind(LogindWatch* watch, std::vector<PowerNotice>* notices);
// Every window has answered the notice.
void LogindNoticeAnswered(LogindWatch* watch, const PowerNotice& notice);

}  // namespace plat::posix
