#include <gtest/gtest.h>

#include <string>

#include "platform/utf.h"

namespace {

TEST(Utf, MalformedUtf8BecomesOneReplacementPerByteItCannotUse) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"ascii", "Pelorin", u"Pelorin"},
      {"two and three bytes", "J\xC3\xA4va \xE2\x82\xAC", u"J\u00E4va \u20AC"},
      {"four bytes make a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"overlong", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut off at the end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
      {"continuation missing", "\xC3(", u"\uFFFD("},
      {"stray continuation", "\x80z", u"\uFFFDz"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::Utf8ToUtf16(c.utf8), c.utf16) << c.name;
}

TEST(Utf, UnpairedSurrogatesBecomeReplacementsInUtf8) {
  struct Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"high at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
      {"high before another unit",
       u"\xD83D"
       u"b",
       "\xEF\xBF\xBD"
       "b"},
      {"low alone", u"\xDE00", "\xEF\xBF\xBD"},
      {"reversed pair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::Utf16ToUtf8(c.utf16), c.utf8) << c.name;
}

// The client's wire texts encode every unit alone, a surrogate as three bytes,
// and the ANSI conversion leaves a lone surrogate for the locale to refuse.
TEST(Utf, SingleCodePointsKeepSurrogatesAsThemselves) {
  char bytes[4];
  ASSERT_EQ(plat::EncodeUtf8(0xD83D, bytes), 3u);
  EXPECT_EQ(std::string(bytes, 3), "\xED\xA0\xBD");
  ASSERT_EQ(plat::EncodeUtf8(0x7FF, bytes), 2u);
  EXPECT_EQ(std::string(bytes, 2), "\xDF\xBF");

  char16_t units[2];
  ASSERT_EQ(plat::EncodeUtf16(0x10FFFF, units), 2u);
  EXPECT_EQ(std::u16string(units, 2), u"\U0010FFFF");

  std::u16string_view text = u"\xD83Dx";
  size_t at = 0;
  EXPECT_EQ(plat::NextUtf16CodePoint(text, &at), 0xD83Du);
  EXPECT_EQ(at, 1u);
}

}  // namespace
