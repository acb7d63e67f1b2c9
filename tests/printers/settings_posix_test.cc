// Settings against a registry file of the test's own: a missing key, and the
// locale tag that MLang's stand-in takes from the environment.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/base/locale_tag.h"
#include "client/printers/inventory.h"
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
