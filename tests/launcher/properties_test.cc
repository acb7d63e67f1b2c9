#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/properties.h"
#include "platform/testing/scratch.h"

namespace {

using quillet::PropertyTable;
using Entries = std::vector<std::pair<std::string, std::string>>;

class Properties : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = plat::testing::MakeScratchDirectory("props"); }
  void TearDown() override { plat::testing::RemoveScratchDirectory(dir_); }
  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = (std::filesystem::path(dir_) / name).string();
    plat::testing::WriteWholeFile(path, bytes);
    return path;
  }
  PropertyTable Load(const std::string& bytes) {
    std::FILE* file = std::fopen(File("p.properties", bytes).c_str(), "rb");
    PropertyTable table;
    if (file == nullptr) return table;
    table.load(file);
    std::fclose(file);
    return table;
  }
  static Entries Of(const PropertyTable& table) {
    Entries out;
    for (const auto& e : table.entries)
      out.emplace_back(e.key, e.value);
    return out;
  }
  std::string dir_;
};

TEST_F(Properties, TheReaderKeepsTheBytesByItsRules) {
  struct Case {
    const char* what;
    std::string bytes;
    Entries entries;
  } cases[] = {
      {"empty file", "", {}},
      {"no =", "just words\nmore\n", {}},
      {"last line without break", "A=1\nB=2", {{"A", "1"}, {"B", "2"}}},
      {"CR LF", "A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
      {"CR anywhere", "K\rE\rY=v\ra\rl\r\n", {{"KEY", "val"}}},
      {"empty lines", "\n\n\r\nA=1\n\n", {{"A", "1"}}},
      {"spaces kept", "K = v \n\tT\t=\t\n", {{"K ", " v "}, {"\tT\t", "\t"}}},
      {"first = splits", "K=a=b==\n", {{"K", "a=b=="}}},
      {"empty key and value", "=v\nE=\n", {{"", "v"}, {"E", ""}}},
      {"line without = joins the next key",
       "# note\nQL_PATCHER_PARAMETERS=-x\n",
       {{"# noteQL_PATCHER_PARAMETERS", "-x"}}},
      {"last line without = dropped", "A=1\ntrailing", {{"A", "1"}}},
      {"backslash is a byte", "P=C:\\a\\\nQ=2\n", {{"P", "C:\\a\\"}, {"Q", "2"}}},
      {"equal keys all kept", "A=1\nA=2\n", {{"A", "1"}, {"A", "2"}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Of(Load(c.bytes)), c.entries) << c.what;
}

TEST_F(Properties, LookupTakesTheFirstExactKey) {
  PropertyTable table = Load("A=first\nA=second\nB =spaced\nlower=x\n");
  EXPECT_EQ(table.getValue("A", "d"), "first");
  EXPECT_EQ(table.getValue("B", "d"), "d");
  EXPECT_EQ(table.getValue("B ", "d"), "spaced");
  EXPECT_EQ(table.getValue("LOWER", ""), "");
  EXPECT_EQ(table.getValue("", "none"), "none");
}

TEST_F(Properties, DumpWritesEveryEntryInFileOrder) {
  PropertyTable table = Load("A=1\nB=x=y\nA=2\n");
  std::string out = File("dump.txt", "");
  std::FILE* stream = std::fopen(out.c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(table.dump(stream));
  std::fclose(stream);
  EXPECT_EQ(plat::testing::ReadWholeFile(out), "A=1\nB=x=y\nA=2\n");
  EXPECT_FALSE(table.dump(nullptr));
  EXPECT_TRUE(PropertyTable{}.dump(nullptr)) << "nothing to write, nothing fails";
}

TEST_F(Properties, TheFirstArgumentThatOpensIsTheFile) {
  std::string second = File("second.properties", "WHICH=second\n");
  std::string fallback = File("default.properties", "WHICH=default\n");
  std::string missing = (std::filesystem::path(dir_) / "missing").string();
  auto which = [&](std::vector<std::string> args, const std::string& defaultName) {
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    std::FILE* file = quillet::openPropertiesFile(static_cast<int>(argv.size()), argv.data(),
                                                  defaultName.c_str());
    if (file == nullptr) return std::string("none");
    PropertyTable table;
    table.load(file);
    std::fclose(file);
    return table.getValue("WHICH", "");
  };
  EXPECT_EQ(which({"prog", "-debug", second}, fallback), "second");
  EXPECT_EQ(which({"prog", missing, dir_, second, fallback}, fallback), "second")
      << "a directory is no file";
  EXPECT_EQ(which({"prog"}, fallback), "default");
  EXPECT_EQ(which({"prog", missing}, fallback), "default");
  EXPECT_EQ(which({"prog", missing}, missing), "none");
}

}  // namespace
