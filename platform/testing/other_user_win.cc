#include "platform/testing/other_user.h"

namespace plat::testing {

// Windows tests run as one user: the trust tests are POSIX ones.
bool RunningAsRoot() {
  return false;
}

std::vector<std::string> AsOtherUser() {
  return {};
}

bool GiveTo(const std::string&, unsigned) {
  return false;
}

}  // namespace plat::testing
