// Settings against a registry file of the test's own: a missing key, a large
// file read once while it stays the same, and the locale tag that MLang's
// stand-in takes from the environment.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/base/locale_tag.h"
#include "client/printers/inventory.h"
#include "platform/testing/registry_for_testing.h"
#include "platform/testing/scratch.h"
#include "tests/printers/env_var.h"
#include "tests/printers/settings_fixture.h"

namespace {

TEST_F(SettingsTest, WritingUiEnabledCreatesTheMissingKey) {
  ASSERT_FALSE(std::filesystem::exists(file_));
  uint32_t zero = 0;
  pelorin::WriteSetting(pelorin::kSettingUiEnabled, &zero);
  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Dunmere\\V-KN Pelorin]"),
            std::string::npos);
  EXPECT_NE(text.str().find("\"UIEnabled\"=dword:00000000"), std::string::npos);
  uint32_t value = 1;
  pelorin::ReadSetting(pelorin::kSettingUiEnabled, &value);
  EXPECT_EQ(value, 0u);
}

// The settings key and as many keys more.
std::string Registry(const std::string& serverName, int otherKeys) {
  std::string text =
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Dunmere\\V-KN Pelorin]\n\"ServerName\"=\"" +
      serverName + "\"\n\"ServerPort\"=dword:00000fa0\n";
  for (int i = 0; i < otherKeys; ++i)
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Key" + std::to_string(i) + "]\n\"V\"=\"v\"\n";
  return text;
}

std::string ServerName() {
  std::unique_ptr<char[]> text = pelorin::ReadSetting(pelorin::kSettingServerName);
  return text ? text.get() : "<null>";
}

TEST_F(SettingsTest, AnUnchangedRegistryIsParsedOnceForAllReads) {
  namespace fs = std::filesystem;
  using plat::reg::RegistryParseCountForTesting;
  ASSERT_TRUE(plat::testing::WriteWholeFile(file_.string(), Registry("one", 40000)));
  uint64_t parses = RegistryParseCountForTesting();
  EXPECT_EQ(ServerName(), "one");
  EXPECT_EQ(RegistryParseCountForTesting(), parses + 1);
  for (int round = 0; round < 20; ++round) {
    for (unsigned slot = 0; slot < pelorin::kSettingSlotCount; ++slot) {
      uint32_t number = 0;
      pelorin::ReadSetting(slot, &number);
      pelorin::ReadSetting(slot);
    }
  }
  uint16_t port = 0;
  pelorin::ReadSetting(pelorin::kSettingServerPort, &port);
  EXPECT_EQ(port, 4000);
  EXPECT_EQ(RegistryParseCountForTesting(), parses + 1) << "an unchanged file was parsed again";

  // A change in place of the same size is seen, and a file only touched is read
  // but not parsed again.
  ASSERT_TRUE(plat::testing::WriteWholeFile(file_.string(), Registry("one", 100)));
  EXPECT_EQ(ServerName(), "one");
  parses = RegistryParseCountForTesting();
  ASSERT_TRUE(plat::testing::WriteWholeFile(file_.string(), Registry("two", 100)));
  EXPECT_EQ(ServerName(), "two");
  EXPECT_EQ(RegistryParseCountForTesting(), parses + 1);
  fs::last_write_time(file_, fs::file_time_type::clock::now());
  EXPECT_EQ(ServerName(), "two");
  EXPECT_EQ(RegistryParseCountForTesting(), parses + 1);

  // A file renamed into place is another file, whatever its size.
  fs::path next = file_.string() + ".next";
  ASSERT_TRUE(plat::testing::WriteWholeFile(next.string(), Registry("six", 100)));
  fs::rename(next, file_);
  EXPECT_EQ(ServerName(), "six");
  EXPECT_EQ(RegistryParseCountForTesting(), parses + 2);
  fs::remove(file_);
  EXPECT_EQ(ServerName(), "localhost");
  EXPECT_EQ(RegistryParseCountForTesting(), parses + 2);
}

TEST_F(SettingsTest, LocaleTagFromTheUsersLocale) {
  struct Case {
    const char* lang;
    const char* tag;
  } cases[] = {{"de_DE.UTF-8", "de-de"}, {"fr_FR", "fr-fr"}, {"C", "en-us"}, {"", "en-us"}};
  ScopedEnvVar lcAll("LC_ALL", nullptr);
  ScopedEnvVar lcMessages("LC_MESSAGES", nullptr);
  for (const Case& c : cases) {
    ScopedEnvVar lang("LANG", c.lang);
    std::unique_ptr<char[]> tag = pelorin::LocaleTag();
    ASSERT_TRUE(tag);
    EXPECT_STREQ(tag.get(), c.tag) << c.lang;
  }
}

}  // namespace
