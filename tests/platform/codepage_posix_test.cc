#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace {

// Runs the test in the UTF-8 locale and returns to the C locale after it.
class CodepageUtf8 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

std::u16string ToWide(const char* text) {
  int units = plat::MultiByteToUtf16(text, nullptr, 0);
  std::vector<char16_t> out(units > 0 ? units : 1, u'#');
  EXPECT_EQ(plat::MultiByteToUtf16(text, out.data(), units), units);
  return std::u16string(out.data());
}

std::string ToNarrow(const char16_t* text) {
  int bytes = plat::Utf16ToMultiByte(text, nullptr, 0);
  std::vector<char> out(bytes > 0 ? bytes : 1, '#');
  EXPECT_EQ(plat::Utf16ToMultiByte(text, out.data(), bytes), bytes);
  return std::string(out.data());
}

TEST_F(CodepageUtf8, NonAsciiRoundTripsWithSurrogatePairs) {
  const char* utf8 = "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80";
  EXPECT_EQ(plat::MultiByteToUtf16(utf8, nullptr, 0), 10);
  std::u16string wide = ToWide(utf8);
  EXPECT_EQ(wide, u"caf\u00e9 \u4e2d \xD83D\xDE00");
  EXPECT_EQ(plat::Utf16ToMultiByte(wide.c_str(), nullptr, 0), 15);
  EXPECT_EQ(ToNarrow(wide.c_str()), utf8);
}

TEST_F(CodepageUtf8, InvalidInputIsReplacedNotRefused) {
  EXPECT_EQ(ToWide("A\xC3"
                   "B"),
            u"A\uFFFDB");
  EXPECT_EQ(ToWide("A\xE4\xB8"), u"A\uFFFD\uFFFD");
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  EXPECT_EQ(ToNarrow(lone), "x?y");
}

TEST(CodepagePosix, CLocaleKeepsAscii) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  EXPECT_EQ(ToWide("LPT1:"), u"LPT1:");
  EXPECT_EQ(ToNarrow(u"LPT1: \u4e2d"), "LPT1: ?");
}

}  // namespace
