#include <gtest/gtest.h>

#include <string>

#include "platform/internal/locale_tag.h"
#include "platform/system_info.h"

namespace {

TEST(SystemInfo, TheNtFamily) {
  EXPECT_EQ(plat::PlatformId(), plat::kPlatformWin32Nt);
}

TEST(LocaleTag, FromTheFirstNonEmptyLocaleVariable) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::string tag;
  };
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "de-de"},
      {nullptr, nullptr, "fr", "fr"},
      {nullptr, nullptr, "EN_gb", "en-gb"},
      {nullptr, nullptr, "sr_RS@latin", "sr-rs"},
      {nullptr, nullptr, "es_419.UTF-8", "es-419"},
      {"it_IT", "de_DE", "fr_FR", "it-it"},
      {"", "de_DE", "fr_FR", "de-de"},
      {"", "", "fr_FR", "fr-fr"},
      // LC_ALL=C rules out the others, as it does for the C library.
      {"C", "de_DE", "fr_FR", ""},
      {nullptr, nullptr, "C.UTF-8", ""},
      {nullptr, nullptr, "POSIX", ""},
      {nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, "de_", ""},
      {nullptr, nullptr, "x", ""},
      {nullptr, nullptr, "12_34", ""},
      {nullptr, nullptr, "/usr/share/locale/de", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang ? c.lang : "-");
    EXPECT_EQ(plat::Rfc1766TagFromLocale(c.lcAll, c.lcMessages, c.lang), c.tag);
  }
}

TEST(LocaleTag, IdentifierTableBothWays) {
  EXPECT_EQ(plat::LcidFromRfc1766Tag("en-us"), 0x0409u);
  EXPECT_EQ(plat::LcidFromRfc1766Tag("de-de"), 0x0407u);
  EXPECT_EQ(plat::LcidFromRfc1766Tag("fr-fr"), 0x040Cu);
  EXPECT_EQ(plat::LcidFromRfc1766Tag("fr"), 0u);
  EXPECT_EQ(plat::LcidFromRfc1766Tag("DE-DE"), 0u);
  EXPECT_EQ(plat::Rfc1766TagFromLcid(0x0C07), "de-at");
  EXPECT_EQ(plat::Rfc1766TagFromLcid(0x0436), "");
}

}  // namespace
