// The registry's contract, the same on both builds: written through the
// interface, read back through it.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/testing/scratch.h"

namespace {

namespace reg = plat::reg;
using Bytes = std::vector<uint8_t>;

// Set and Get each open and close a key of their own, so what a test reads back has gone through
// the stored registry and not through a handle kept from the write. Tests that check the handle's
// own rules open keys themselves.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = plat::testing::UseScratchRegistry(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    key_ = scratch_.keyBase + "\\Jre";
  }
  void TearDown() override { plat::testing::ReleaseScratchRegistry(scratch_); }

  void Set(const char* name, uint32_t type, const Bytes& data) {
    reg::Key key;
    // CreateKey also opens a key that exists already, so repeated calls add to the same key.
    ASSERT_EQ(reg::CreateKey(key_.c_str(), &key), 0);
    EXPECT_EQ(reg::SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size())), 0);
    EXPECT_EQ(reg::CloseKey(key), 0);
  }
  // The value's type and data, or the failing result code.
  int32_t Get(const std::string& path, const char* name, uint32_t* type, Bytes* data) {
    reg::Key key;
    int32_t r = reg::OpenKey(path.c_str(), &key);
    if (r != 0) return r;
    uint8_t buffer[512];
    uint32_t size = sizeof buffer;
    r = reg::QueryValue(key, name, type, buffer, &size);
    // On success size holds the value's real length, so exactly those bytes are copied. On failure
    // data stays as the caller had it; a value over 512 bytes would end that way.
    if (r == 0) data->assign(buffer, buffer + size);
    EXPECT_EQ(reg::CloseKey(key), 0);
    return r;
  }

  plat::testing::ScratchRegistry scratch_;
  std::string key_;
};

TEST_F(RegistryTest, EveryValueFormReadsBackAsWritten) {
  // The forms include awkward ones: quotes and backslashes, a line break, a string of just its
  // terminator, and "NoZero", whose two bytes must come back as two with no terminator added.
  // Count's bytes are little-endian: 6a 14 00 00 is 0x146a, or 5226.
  struct Case {
    const char* name;
    uint32_t type;
    Bytes data;
  } cases[] = {
      {"Home", reg::kTypeSz, {'C', ':', '\\', 'J', ' ', '"', 'x', '"', 0}},
      {nullptr, reg::kTypeSz, {'u', 0}},
      {"Count", reg::kTypeDword, {0x6a, 0x14, 0, 0}},
      {"Expand", reg::kTypeExpandSz, {'%', 'J', '%', 0}},
      {"Multi", reg::kTypeMultiSz, {'a', 0, 'b', 0, 0}},
      {"Blob", reg::kTypeBinary, {0, 1, 0xfe, 0xff}},
      {"NoZero", reg::kTypeSz, {'A', 'B'}},
      {"Empty", reg::kTypeSz, {0}},
      {"Lines", reg::kTypeSz, {'a', '\n', 'b', 0}},
  };
  // All values are written before the first is read, so one that damages its neighbours in the
  // same key shows up below.
  for (const Case& c : cases)
    Set(c.name, c.type, c.data);
  for (const Case& c : cases) {
    uint32_t type = 99;
    Bytes data;
    ASSERT_EQ(Get(key_, c.name, &type, &data), 0) << (c.name ? c.name : "@");
    EXPECT_EQ(type, c.type) << (c.name ? c.name : "@");
    EXPECT_EQ(data, c.data) << (c.name ? c.name : "@");
  }
  // The unnamed value answers to the empty name too; a later write replaces.
  Set("count", reg::kTypeDword, {1, 0, 0, 0});
  uint32_t type;
  Bytes data;
  ASSERT_EQ(Get(key_, "", &type, &data), 0);
  EXPECT_EQ(data, (Bytes{'u', 0}));
  // Writing "count" must have replaced "Count" rather than added a second value, as names ignore
  // letter case.
  ASSERT_EQ(Get(key_, "COUNT", &type, &data), 0);
  EXPECT_EQ(data, (Bytes{1, 0, 0, 0}));
}

TEST_F(RegistryTest, KeyPathsAndValueNamesIgnoreLetterCase) {
  Set("JavaHome", reg::kTypeSz, {'j', 0});
  std::string upper = key_, lower = key_;
  // The cast is needed because toupper and tolower are undefined for negative char values.
  for (char& c : upper)
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  for (char& c : lower)
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  uint32_t type;
  Bytes data;
  EXPECT_EQ(Get(upper, "JAVAHOME", &type, &data), 0);
  EXPECT_EQ(Get(lower, "javahome", &type, &data), 0);
  EXPECT_EQ(data, (Bytes{'j', 0}));
}

TEST_F(RegistryTest, QueryFollowsTheRulesOfRegQueryValueEx) {
  Set("Home", reg::kTypeSz, {'a', 'b', 'c', 0});
  reg::Key key;
  ASSERT_EQ(reg::OpenKey(key_.c_str(), &key), 0);
  uint8_t buffer[8] = {};
  // The value takes 4 bytes with its terminator. A buffer of 3 gives 234 and sets size to the 4
  // needed, so a caller can enlarge its buffer and ask again.
  uint32_t size = 3;
  uint32_t type = 0;
  EXPECT_EQ(reg::QueryValue(key, "Home", &type, buffer, &size), 234);
  EXPECT_EQ(size, 4u);
  size = 0;
  // Without a data buffer the call succeeds and reports the length, even though size came in as 0.
  EXPECT_EQ(reg::QueryValue(key, "Home", nullptr, nullptr, &size), 0);
  EXPECT_EQ(size, 4u);
  size = sizeof buffer;
  EXPECT_EQ(reg::QueryValue(key, "Home", &type, buffer, &size), 0);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, reg::kTypeSz);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abc");
  size = sizeof buffer;
  EXPECT_EQ(reg::QueryValue(key, "Missing", nullptr, buffer, &size), 2);
  // A key opened for reading refuses writes.
  EXPECT_EQ(reg::SetValue(key, "Home", reg::kTypeSz, buffer, 1), 5);
  EXPECT_EQ(reg::CloseKey(key), 0);
}

TEST_F(RegistryTest, MissingKeysParentsAndTheRoot) {
  Set("Home", reg::kTypeSz, {'a', 0});
  reg::Key key;
  EXPECT_EQ(reg::OpenKey((key_ + "\\Missing").c_str(), &key), 2);
  // "Jr" is merely the beginning of the existing "Jre". Paths must match by whole names, not by
  // leading characters.
  EXPECT_EQ(reg::OpenKey((scratch_.keyBase + "\\Jr").c_str(), &key), 2);
  // The parent exists because a key below it does; the empty path is the root.
  for (std::string path : {scratch_.keyBase, std::string("")}) {
    ASSERT_EQ(reg::OpenKey(path.c_str(), &key), 0) << path;
    uint32_t size = 0;
    // Home is set in the key below, and a parent must not answer with a child's value.
    EXPECT_EQ(reg::QueryValue(key, "Home", nullptr, nullptr, &size), 2) << path;
    EXPECT_EQ(reg::CloseKey(key), 0);
  }
}

TEST_F(RegistryTest, DeletedValuesAreGone) {
  Set("Home", reg::kTypeSz, {'a', 0});
  Set("Keep", reg::kTypeSz, {'k', 0});
  reg::Key key;
  // Deleting needs a key opened for writing, hence CreateKey although the key exists.
  ASSERT_EQ(reg::CreateKey(key_.c_str(), &key), 0);
  EXPECT_EQ(reg::DeleteValue(key, "HOME"), 0);
  // A second delete gives 2, so deleting is not silently repeatable, and the letter case of the
  // first call made no difference.
  EXPECT_EQ(reg::DeleteValue(key, "Home"), 2);
  EXPECT_EQ(reg::CloseKey(key), 0);
  uint32_t type;
  Bytes data;
  EXPECT_EQ(Get(key_, "Home", &type, &data), 2);
  EXPECT_EQ(Get(key_, "Keep", &type, &data), 0);
}

}  // namespace
