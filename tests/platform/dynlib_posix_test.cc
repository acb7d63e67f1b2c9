/*
 * Loads a small test module through plat::LoadModule by bare name, by full path and by a .dll name
 * that stands for the .so beside it. The second test copies the module under a new name into a
 * temporary directory, makes that the current one, and checks that a bare name fails there while a
 * path loads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/dynlib.h"

namespace {

namespace fs = std::filesystem;

fs::path ProgramDirectory() {
  return fs::read_symlink("/proc/self/exe").parent_path();
}

// An empty or "." entry of LD_LIBRARY_PATH is the user asking for the current directory.
bool LoaderSearchesCurrentDirectory() {
  const char* value = std::getenv("LD_LIBRARY_PATH");
  if (value == nullptr) return false;
  // The added colons make an empty entry at either end show up as "::", so "/a:" becomes ":/a::".
  std::string path = std::string(":") + value + ":";
  return path.find("::") != std::string::npos || path.find(":.:") != std::string::npos;
}

TEST(DynlibPosix, LoadsByPathAndBySoName) {
  const std::string dir = ProgramDirectory().string();
  for (const std::string& name : {std::string("plat_test_module.so"), dir + "/plat_test_module.so",
                                  dir + "/plat_test_module.dll"}) {
    plat::Module module = plat::LoadModule(name.c_str());
    ASSERT_NE(module, nullptr) << name;
    EXPECT_NE(plat::ModuleSymbol(module, "PlatTestModuleAnswer"), nullptr);
    EXPECT_TRUE(plat::UnloadModule(module));
  }
}

TEST(DynlibPosix, BareNameIsNeverTakenFromTheCurrentDirectory) {
  if (LoaderSearchesCurrentDirectory())
    GTEST_SKIP() << "LD_LIBRARY_PATH names the current directory";
  fs::path dir =
      fs::temp_directory_path() / ("plat-dynlib-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  fs::copy_file(ProgramDirectory() / "plat_test_module.so", dir / "plat_cwd_module.so");
  fs::path before = fs::current_path();
  fs::current_path(dir);
  // The checks from here on are EXPECTs, so a failure still reaches the lines that restore the
  // current directory, which the whole process shares.
  EXPECT_EQ(plat::LoadModule("plat_cwd_module.so"), nullptr);
  EXPECT_EQ(plat::LoadModule("plat_cwd_module.dll"), nullptr);
  // Asked for by a path, it is loaded from there.
  plat::Module module = plat::LoadModule("./plat_cwd_module.dll");
  EXPECT_NE(module, nullptr);
  if (module != nullptr) plat::UnloadModule(module);
  fs::current_path(before);
  fs::remove_all(dir);
}

}  // namespace
