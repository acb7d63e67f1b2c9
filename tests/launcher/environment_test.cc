/*
 * Checks how quillet::buildPatcherEnvironment turns the launcher's environment block into the one
 * the patcher gets. Build writes a list of entries as raw bytes into the global fake, passes kFake
 * as the source to read and release them through, and splits the returned block back into entries
 * to compare. Since fake and the log state are shared by the whole program, the fixture resets
 * them before each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "launcher/debug_log.h"
#include "launcher/patcher.h"
#include "platform/filesys.h"

namespace {

using Block = std::vector<std::string>;

// The launcher's environment as the tests give it.
struct FakeEnvironment {
  // Holds the closing zero byte too, so ReadFake copies by size and need not look for the end.
  std::string bytes;
  bool readable = true;
  int released = 0;
} fake;

// Each call gives a new heap copy that has to go back through ReleaseFake; null plays an
// environment that cannot be read.
char* ReadFake() {
  if (!fake.readable) return nullptr;
  char* block = new char[fake.bytes.size()];
  std::memcpy(block, fake.bytes.data(), fake.bytes.size());
  return block;
}
void ReleaseFake(char* block) {
  ++fake.released;
  delete[] block;
}
const quillet::EnvironmentSource kFake = {ReadFake, ReleaseFake};

std::string Bytes(const Block& entries) {
  std::string bytes;
  for (const std::string& e : entries)
    bytes += e + '\0';
  // {"A=1", "B"} becomes A=1, zero, B, zero, zero; an empty list becomes a single zero byte, which
  // Entries reads back as no entries.
  return bytes + '\0';
}

Block Entries(const char* block) {
  Block out;
  // An empty string ends the walk, so no entry of a block may itself be empty.
  for (const char* p = block; *p != '\0'; p += std::strlen(p) + 1)
    out.push_back(p);
  return out;
}

class PatcherEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    quillet::resetLogState();
    fake = {};
  }
  void TearDown() override { quillet::resetLogState(); }
  Block Build(const Block& own, const std::string& jre) {
    fake.bytes = Bytes(own);
    std::unique_ptr<char[]> block = quillet::buildPatcherEnvironment(jre, kFake);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(fake.released, 1);
    if (block == nullptr) return {};
    // The block ends in two zero bytes, right after its last entry.
    Block entries = Entries(block.get());
    size_t length = 0;
    for (const std::string& e : entries)
      length += e.size() + 1;
    EXPECT_EQ(block[length], '\0');
    return entries;
  }
};

TEST_F(PatcherEnvironment, TheJrePathGoesAtTheEndOfEveryPathEntry) {
  const std::string sep(1, plat::PathListSeparator());
  const std::string jre = "C:\\J\\bin";
  struct Case {
    const char* what;
    // Entries must come out in the order they went in. With ':' as separator, the "empty entries
    // anywhere" case turns PATH=:/a::/b: into PATH=/a:/b: followed by the JRE path.
    Block own, patcher;
  } cases[] = {
      {"name case kept", {"Path=C:\\A", "X=1"}, {"Path=C:\\A" + sep + jre, "X=1"}},
      {"several entries in PATH", {"PATH=/a" + sep + "/b"}, {"PATH=/a" + sep + "/b" + sep + jre}},
      // An empty entry is the working directory on POSIX: none reaches the patcher.
      {"empty PATH", {"PATH="}, {"PATH=" + jre}},
      {"PATH ending in the separator", {"path=/a" + sep}, {"path=/a" + sep + jre}},
      {"empty entries anywhere",
       {"PATH=" + sep + "/a" + sep + sep + "/b" + sep},
       {"PATH=/a" + sep + "/b" + sep + jre}},
      {"every PATH entry", {"PATH=1", "pAtH=2"}, {"PATH=1" + sep + jre, "pAtH=2" + sep + jre}},
      {"no PATH entry gives the JRE alone",
       {"HOME=/h", "PATHEXT=.COM", "PATH", "=C:=C:\\x", "XPATH=1"},
       {"HOME=/h", "PATHEXT=.COM", "PATH", "=C:=C:\\x", "XPATH=1", "PATH=" + jre}},
      {"order and % kept",
       {"Z=%PATH%", "A=1", "PATH=p", "=D:=D:\\"},
       {"Z=%PATH%", "A=1", "PATH=p" + sep + jre, "=D:=D:\\"}},
      {"empty environment", {}, {"PATH=" + jre}},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole table, while Build expects exactly one release per call.
    fake.released = 0;
    EXPECT_EQ(Build(c.own, jre), c.patcher) << c.what;
  }
}

TEST_F(PatcherEnvironment, TheLogShowsEachEntryBeforeAndAfterThenTheBlock) {
  std::string log;
  quillet::logState().debugMode = true;
  quillet::logState().capture = &log;
  // The %s must reach the log as it stands, which it would not if an entry were used as a format
  // string.
  Build({"A=%s", "Path=p"}, "/j");
  std::string sep(1, plat::PathListSeparator());
  EXPECT_EQ(log,
            "Retrieving environment variables...\n"
            "Iterating through environment variables...\n"
            "INPUT ENV VARIABLE     (A=%s)\n"
            "PROCESSED ENV VARIABLE (A=%s)\n"
            "INPUT ENV VARIABLE     (Path=p)\n"
            "PROCESSED ENV VARIABLE (Path=p" +
                sep +
                "/j)\n"
                "OUT ENV VARIABLE       (A=%s)\n"
                "OUT ENV VARIABLE       (Path=p" +
                sep + "/j)\n");
}

TEST_F(PatcherEnvironment, AnUnreadableEnvironmentGivesNone) {
  std::string log;
  quillet::logState().debugMode = true;
  quillet::logState().capture = &log;
  fake.readable = false;
  // Called directly because Build expects a block and one release.
  EXPECT_EQ(quillet::buildPatcherEnvironment("/j", kFake), nullptr);
  EXPECT_EQ(log, "Retrieving environment variables...\n");
}

}  // namespace
