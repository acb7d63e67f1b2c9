// Starting programs without an application path on Windows: the program is
// looked for as CreateProcess looks for it (beside the running program, in the
// system directories, the Windows directory, then on PATH, with ".exe" added to
// a name without an extension), and never in the working directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
    RemovePlaced();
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

  // Puts a copy of the patcher stand-in, or a text that is no program, at the
  // path; removed again after the test.
  void Place(const std::string& path, bool program) {
    fs::create_directories(fs::path(path).parent_path());
    if (program) {
      fs::copy_file(plat::testing::ProgramBeside(SAMPLE_PATCHER_NAME), path,
                    fs::copy_options::overwrite_existing);
    } else {
      ASSERT_TRUE(plat::testing::WriteWholeFile(path, "no program\r\n"));
    }
    placed_.push_back(path);
  }
  void RemovePlaced() {
    std::error_code error;
    for (const std::string& path : placed_)
      fs::remove(path, error);
    placed_.clear();
  }

  std::vector<std::string> placed_;
  std::string root_, record_, savedCwd_;
  SavedVariable path_{"PATH"};
  SavedVariable pathExt_{"PATHEXT"};
};

std::string SystemPath(UINT(WINAPI* get)(LPSTR, UINT)) {
  char path[MAX_PATH + 1];
  UINT n = get(path, sizeof path);
  return n == 0 || n >= sizeof path ? std::string() : std::string(path, n);
}

// Each place is searched before the next: a file there that is no program is
// found first, and fails to start, although the next place holds the program;
// the program alone in a place is started. The working directory never counts.
TEST_F(WindowsPathSearch, PlacesAreSearchedInCreateProcessOrderLessTheWorkingDirectory) {
  std::string windows = SystemPath(GetWindowsDirectoryA);
  ASSERT_FALSE(windows.empty());
  const std::string places[] = {
      fs::path(plat::testing::ProgramBeside(SAMPLE_PATCHER_NAME)).parent_path().string(),
      SystemPath(GetSystemDirectoryA),
      windows + "\\System",
      windows,
      Dir("on path", {}),
  };
  const char* const names[] = {"beside", "system", "system16", "windows", "path"};
  plat::SetEnvVar("PATH", places[4].c_str());
  std::string cwd = Dir("cwd", {});
  ASSERT_TRUE(plat::SetWorkingDirectory(cwd.c_str()));
  for (size_t i = 0; i < 5; ++i) {
    std::string probe = "pelorin-probe-" + std::to_string(GetCurrentProcessId()) + "-" + names[i];
    Place(places[i] + "\\" + probe + ".exe", true);
    EXPECT_EQ(Start(probe + " x"), kStarted) << names[i];
    if (i + 1 < 5) {
      RemovePlaced();
      Place(places[i] + "\\" + probe + ".exe", false);
      Place(places[i + 1] + "\\" + probe + ".exe", true);
      EXPECT_EQ(Start(probe + " x"), kNotAProgram) << names[i] << " before " << names[i + 1];
    }
    RemovePlaced();
    // A program in the working directory alone is not found.
    Place(cwd + "\\" + probe + ".exe", true);
    EXPECT_EQ(Start(probe + " x"), kNotFound) << names[i];
    RemovePlaced();
  }
}

TEST_F(WindowsPathSearch, APlantedProgramInTheWorkingDirectoryIsNeverStarted) {
  std::string planted = Dir("cwd", {"probe.exe", "sample_patcher_copy.exe"});
  std::string onPath = Dir("on path", {"probe.exe"});
  ASSERT_TRUE(plat::SetWorkingDirectory(planted.c_str()));

  // Relative entries and the working directory are passed over; so is a name
  // with a directory that is not absolute.
  plat::SetEnvVar("PATH", ".;cwd;;");
  EXPECT_EQ(Start("probe x"), kNotFound);
  EXPECT_EQ(Start("probe.exe x"), kNotFound);
  EXPECT_EQ(Start("sample_patcher_copy x"), kNotFound);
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
  // An absolute name needs no PATH, and gets ".exe" too.
  plat::SetEnvVar("PATH", "");
  EXPECT_EQ(Start("\"" + onPath + "\\probe\" x"), kStarted);
  EXPECT_EQ(Start("\"" + onPath + "\\missing\" x"), kNotFound);
}

TEST_F(WindowsPathSearch, ANameWithoutExtensionGetsExeAndBatchFilesAreRefused) {
  std::string first = Dir("first", {"probe.one", "probe.com", "only.com"});
  std::string second = Dir("second", {"probe.exe"});
  std::string batches = Dir("batches", {"probe.bat", "probe.cmd", "other.exe"});
  struct Case {
    std::string path;
    const char* pathExt;  // null: unset; PATHEXT plays no part
    const char* line;
    Outcome outcome;
  } cases[] = {
      {first + ";" + second, nullptr, "probe", kStarted},
      {first + ";" + second, ".ONE;.COM", "probe", kStarted},
      {first, nullptr, "only", kNotFound},
      // A name with an extension is taken as it is.
      {first, nullptr, "probe.one", kNotAProgram},
      {first, nullptr, "probe.one.exe", kNotFound},
      // Batch files would run through the command interpreter: never started.
      {batches, ".BAT;.CMD", "probe", kNotFound},
      {batches, nullptr, "probe.bat", kNotFound},
      {batches, nullptr, "PROBE.Cmd", kNotFound},
      {batches + ";" + second, ".BAT", "probe", kStarted},
  };
  for (const Case& c : cases) {
    plat::SetEnvVar("PATH", c.path.c_str());
    plat::SetEnvVar("PATHEXT", c.pathExt);
    EXPECT_EQ(Start(c.line), c.outcome)
        << c.line << " PATH=" << c.path << " PATHEXT=" << (c.pathExt ? c.pathExt : "(unset)");
  }
}

}  // namespace
