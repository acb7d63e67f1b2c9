// Another local user for tests where trust is the point: nobody (65534). Only
// root can act as that user or hand files over; tests that need it skip
// otherwise.
#pragma once

#include <string>
#include <vector>

namespace plat::testing {

constexpr unsigned kOtherUid = 65534;

// Whether this process's effective uid is 0 (POSIX; false on Windows).
bool RunningAsRoot();

// The words that put before a program's argument vector run it as the other
// user (uid and gid 65534, no supplementary groups); none when not root.
std::vector<std::string> AsOtherUser();

// Gives the path, and everything below it, to the uid (its gid the same number).
bool GiveTo(const std::string& path, unsigned uid);

}  // namespace plat::testing
