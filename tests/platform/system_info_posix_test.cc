#include <gtest/gtest.h>

#include "platform/system_info.h"
#include "tests/platform/env_guard_posix.h"

namespace {

TEST(SystemInfoPosix, NineXFamilyOnlyWhileTheVariableSaysSo) {
  EnvGuard env;
  env.Set("PELORIN_PLATFORM", "9x");
  EXPECT_EQ(plat::PlatformId(), plat::kPlatformWin32Windows);
  plat::SetEnvForTest("PELORIN_PLATFORM", "nt");
  EXPECT_EQ(plat::PlatformId(), plat::kPlatformWin32Nt);
  plat::SetEnvForTest("PELORIN_PLATFORM", nullptr);
  EXPECT_EQ(plat::PlatformId(), plat::kPlatformWin32Nt);
}

}  // namespace
