/*
 * Covers loading a module, finding and calling its entry point, and the error codes left behind by
 * a missing symbol and a missing library.
 */
#include <gtest/gtest.h>

#include "platform/dynlib.h"
#include "platform/handle.h"

namespace {

using AnswerFn = int (*)(int);

TEST(Dynlib, LoadsFromTheProgramDirectoryAndFindsItsEntryPoint) {
  // The .dll name is the one configurations use; on POSIX it finds the .so.
  plat::Module module = plat::LoadModule("plat_test_module.dll");
  ASSERT_NE(module, nullptr);
  auto answer = reinterpret_cast<AnswerFn>(plat::ModuleSymbol(module, "PlatTestModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(20), 41);
  EXPECT_EQ(plat::ModuleSymbol(module, "NoSuchEntryPoint"), nullptr);
  // Read straight after the failed lookup, before another platform call could replace the last
  // error.
  EXPECT_EQ(plat::GetLastError(), plat::kErrorProcNotFound);
  EXPECT_TRUE(plat::UnloadModule(module));
}

TEST(Dynlib, MissingLibraryFails) {
  EXPECT_EQ(plat::LoadModule("plat_no_such_module.dll"), nullptr);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorModNotFound);
}

}  // namespace
