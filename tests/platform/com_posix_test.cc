#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/com.h"
#include "platform/system_info.h"
#include "tests/platform/env_guard_posix.h"

namespace {

using namespace plat::com;

// The tag MLang's stand-in gives for lcid, or "FAIL".
std::u16string TagOf(uint32_t lcid) {
  EXPECT_EQ(Initialize(kMultiThreaded), kOk);
  void* mlang = nullptr;
  EXPECT_EQ(
      CreateInstance(kMultiLanguageClass, kContextInprocOrLocal, kMultiLanguageInterface, &mlang),
      kOk);
  std::u16string result = u"FAIL";
  char16_t* tag = nullptr;
  HResult status =
      ComMethod<Rfc1766FromLcidMethod>(mlang, kGetRfc1766FromLcidPlace)(mlang, lcid, &tag);
  if (status == kOk) {
    result = tag;
    // A BSTR carries its length in bytes just before its first unit.
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(tag) - sizeof(bytes), sizeof(bytes));
    EXPECT_EQ(bytes, result.size() * sizeof(char16_t));
  } else {
    EXPECT_EQ(status, kFail);
    EXPECT_EQ(tag, nullptr);
  }
  FreeBstr(tag);
  Release(mlang);
  Uninitialize();
  return result;
}

TEST(ComMultiLanguagePosix, UserDefaultIdentifierGivesTheEnvironmentsTag) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    uint32_t lcid;
    std::u16string tag;
  };
  const Case cases[] = {
      {"de_AT.UTF-8", "fr_FR", "it_IT", 0x0C07, u"de-at"},
      {"", "pt_BR.ISO-8859-1", "it_IT", 0x0416, u"pt-br"},
      {nullptr, nullptr, "fr_FR.UTF-8@euro", 0x040C, u"fr-fr"},
      // Outside the identifier table: en-us's identifier, with the locale's own tag.
      {nullptr, nullptr, "sw_KE.UTF-8", 0x0409, u"sw-ke"},
      {nullptr, nullptr, "fr", 0x0409, u"fr"},
      // No tag: the caller falls back to its own default.
      {"C", nullptr, "de_DE.UTF-8", 0x0409, u"FAIL"},
      {nullptr, nullptr, "POSIX", 0x0409, u"FAIL"},
      {nullptr, nullptr, "C.UTF-8", 0x0409, u"FAIL"},
      {nullptr, nullptr, nullptr, 0x0409, u"FAIL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") +
                 " " + (c.lang ? c.lang : "-"));
    EnvGuard env;
    env.Locale(c.lcAll, c.lcMessages, c.lang);
    EXPECT_EQ(plat::UserDefaultLcid(), c.lcid);
    EXPECT_EQ(TagOf(plat::UserDefaultLcid()), c.tag);
  }
}

TEST(ComMultiLanguagePosix, OtherIdentifiersGiveTheTablesTag) {
  EnvGuard env;
  env.Locale(nullptr, nullptr, "sw_KE.UTF-8");
  EXPECT_EQ(TagOf(0x0407), u"de-de");
  EXPECT_EQ(TagOf(0x0411), u"ja-jp");
  EXPECT_EQ(TagOf(0x0436), u"FAIL");
}

}  // namespace
