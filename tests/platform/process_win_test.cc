// Starting programs without an application path on Windows: the program is
// found on PATH with the extensions of PATHEXT, and never in the working
// directory or beside the running program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/event.h"
#include "platform/filesys.h"
#include "platform/process.h"
#include "platform/testing/scratch.h"
#include "platform/wait.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPatcherExitCode = 3;

// Set or removed for one test, then put back.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) { had_ = plat::GetEnvVar(name, &value_); }
  ~SavedVariable() { plat::SetEnvVar(name_, had_ ? value_.c_str() : nullptr); }

 private:
  const char* name_;
  bool had_;
  std::string value_;
};

class WindowsPathSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[1024];
    ASSERT_TRUE(plat::GetWorkingDirectory(cwd, sizeof cwd));
    savedCwd_ = cwd;
    root_ = plat::testing::MakeScratchDirectory("pathsearch");
    record_ = (fs::path(root_) / "record.txt").string();
    plat::SetEnvVar("PELORIN_RECORD_FILE", record_.c_str());
  }
  void TearDown() override {
    plat::SetWorkingDirectory(savedCwd_.c_str());
    plat::SetEnvVar("PELORIN_RECORD_FILE", nullptr);
    plat::testing::RemoveScratchDirectory(root_);
  }

  // A directory of the scratch place holding the given files: a copy of the
  // patcher stand-in for every name ending in ".exe", else a text that is no program.
  std::string Dir(const std::string& name, std::initializer_list<const char*> files) {
    fs::path dir = fs::path(root_) / name;
    fs::create_directories(dir);
    for (const char* file : files) {
      fs::path target = dir / file;
      if (target.extension() == ".exe") {
        fs::copy_file(plat::testing::ProgramBeside(SAMPLE_PATCHER_NAME), target,
                      fs::copy_options::overwrite_existing);
      } else {
        EXPECT_TRUE(plat::testing::WriteWholeFile(target.string(), "no program\r\n"));
      }
    }
    return dir.string();
  }

  enum Outcome { kStarted, kNotFound, kNotAProgram };

  // Starts the command line with no application name and tells what came of it.
  Outcome Start(const std::string& line) {
    fs::remove(record_);
    std::string writable = line;
    plat::ProcessInfo info{};
    if (!plat::StartProcess(nullptr, writable.data(), nullptr, &info)) {
      return plat::GetLastError() == plat::kErrorFileNotFound ? kNotFound : kNotAProgram;
    }
    EXPECT_EQ(plat::WaitForSingleObject(info.process.get(), 30000), plat::kWaitObject0) << line;
    uint32_t code = 0;
    EXPECT_TRUE(plat::ProcessExitCode(info.process.get(), &code));
    EXPECT_EQ(code, kPatcherExitCode) << line;
    info.process.reset();
    return kStarted;
  }

  std::string root_, record_, savedCwd_;
  SavedVariable path_{"PATH"};
  SavedVariable pathExt_{"PATHEXT"};
};

TEST_F(WindowsPathSearch, APlantedProgramInTheWorkingDirectoryIsNeverStarted) {
  std::string planted = Dir("cwd", {"probe.exe", "sample_patcher.exe"});
  std::string onPath = Dir("on path", {"probe.exe"});
  ASSERT_TRUE(plat::SetWorkingDirectory(planted.c_str()));
  plat::SetEnvVar("PATHEXT", nullptr);

  // Relative entries, the working directory and this program's directory are
  // passed over; so is a name with a directory that is not absolute.
  plat::SetEnvVar("PATH", ".;cwd;;");
  EXPECT_EQ(Start("probe x"), kNotFound);
  EXPECT_EQ(Start("probe.exe x"), kNotFound);
  EXPECT_EQ(Start("sample_patcher x"), kNotFound);
  EXPECT_EQ(Start(".\\probe.exe x"), kNotFound);
  EXPECT_EQ(Start("..\\cwd\\probe x"), kNotFound);

  // Found on an absolute entry, quoted or not; the command line stays as given.
  plat::SetEnvVar("PATH", (".;\"" + onPath + "\"").c_str());
  EXPECT_EQ(Start("probe \"two words\""), kStarted);
  std::string record = plat::testing::ReadWholeFile(record_);
  EXPECT_NE(record.find("argv[0]=probe\n"), std::string::npos) << record;
  EXPECT_NE(record.find("argv[1]=two words\n"), std::string::npos) << record;
  plat::SetEnvVar("PATH", (onPath + "\\").c_str());
  EXPECT_EQ(Start("probe.exe"), kStarted);
  // An absolute name needs no PATH, and gets the extensions too.
  plat::SetEnvVar("PATH", "");
  EXPECT_EQ(Start("\"" + onPath + "\\probe\" x"), kStarted);
  EXPECT_EQ(Start("\"" + onPath + "\\missing\" x"), kNotFound);
}

TEST_F(WindowsPathSearch, ExtensionsOfPathextAreTriedInOrderInEachDirectory) {
  // "first" holds probe.one, a file that is no program, and probe.exe; "second"
  // holds probe.exe only. The first file found is started, or fails to start.
  std::string first = Dir("first", {"probe.one", "probe.exe"});
  std::string second = Dir("second", {"probe.exe"});
  std::string batches = Dir("batches", {"probe.bat", "probe.cmd"});
  struct Case {
    std::string path;
    const char* pathExt;  // null: unset
    const char* line;
    Outcome outcome;
  } cases[] = {
      {first, nullptr, "probe", kStarted},  // .COM;.EXE
      {first, "", "probe", kStarted},
      {first, ".ONE;.EXE", "probe", kNotAProgram},
      {first, ".EXE;.ONE", "probe", kStarted},
      {first, ".BAT;.exe", "probe", kStarted},
      {first, ".COM", "probe", kNotFound},
      // A name with an extension is taken as it is.
      {first, ".EXE", "probe.one", kNotAProgram},
      {first, ".EXE", "probe.one.exe", kNotFound},
      // Directories come first, extensions second.
      {first + ";" + second, ".ONE;.EXE", "probe", kNotAProgram},
      {second + ";" + first, ".ONE;.EXE", "probe", kStarted},
      // Batch files would run through the command interpreter: never started.
      {batches, ".BAT;.CMD", "probe", kNotFound},
      {batches, nullptr, "probe.bat", kNotFound},
      {batches, nullptr, "PROBE.Cmd", kNotFound},
      {batches + ";" + second, ".BAT;.EXE", "probe", kStarted},
  };
  for (const Case& c : cases) {
    plat::SetEnvVar("PATH", c.path.c_str());
    plat::SetEnvVar("PATHEXT", c.pathExt);
    EXPECT_EQ(Start(c.line), c.outcome)
        << c.line << " PATH=" << c.path << " PATHEXT=" << (c.pathExt ? c.pathExt : "(unset)");
  }
}

}  // namespace
