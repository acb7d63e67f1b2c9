// What a module's plInit value stands for on POSIX: an open descriptor.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/module_handle.h"

namespace {

TEST(ModuleHandlePosix, OnlyAnOpenDescriptorIsAHandle) {
  // Standard error is open in every test process; 999 is not.
  EXPECT_TRUE(plat::IsModuleHandleValue(2));
  for (intptr_t value : {intptr_t{0}, intptr_t{-1}, intptr_t{999}, intptr_t{INT32_MAX}}) {
    EXPECT_FALSE(plat::IsModuleHandleValue(value)) << value;
    EXPECT_EQ(plat::WrapModuleHandle(value), nullptr) << value;
  }
  plat::ModuleWaitable wrapped = plat::WrapModuleHandle(2);
  ASSERT_NE(wrapped, nullptr);
  plat::CloseHandle(wrapped);
  // Closing the wrapper leaves the descriptor open.
  EXPECT_TRUE(plat::IsModuleHandleValue(2));
}

}  // namespace
