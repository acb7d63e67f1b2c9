#include "platform/testing/other_user.h"

#include <unistd.h>

#include <filesystem>

namespace plat::testing {

bool RunningAsRoot() {
  return geteuid() == 0;
}

std::vector<std::string> AsOtherUser() {
  if (!RunningAsRoot()) return {};
  std::string id = std::to_string(kOtherUid);
  return {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
}

bool GiveTo(const std::string& path, unsigned uid) {
  bool done = lchown(path.c_str(), uid, uid) == 0;
  std::error_code error;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) return done;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
    done = lchown(entry.path().c_str(), uid, uid) == 0 && done;
  }
  return done && !error;
}

}  // namespace plat::testing
