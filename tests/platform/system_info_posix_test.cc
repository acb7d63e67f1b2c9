#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/system_info.h"
#include "tests/platform/env_guard_posix.h"

namespace {

TEST(SystemInfoPosix, NineXFamilyOnlyWhileTheVariableSaysSo) {
  EnvGuard env;
  env.Set("PELORIN_PLATFORM", "9x");
  EXPECT_EQ(plat::PlatformId(), plat::kPlatformWin32Windows);
  plat::SetEnvVar("PELORIN_PLATFORM", "nt");
  EXPECT_EQ(plat::PlatformId(), plat::kPlatformWin32Nt);
  plat::SetEnvVar("PELORIN_PLATFORM", nullptr);
  EXPECT_EQ(plat::PlatformId(), plat::kPlatformWin32Nt);
}

}  // namespace
