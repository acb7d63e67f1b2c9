#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/handle.h"

namespace {

TEST(Codepage, AsciiRoundTripCountsTheTerminator) {
  const char* text = "Office Printer 42";
  int units = plat::MultiByteToUtf16(text, nullptr, 0);
  ASSERT_EQ(units, 18);
  std::vector<char16_t> wide(units, u'#');
  ASSERT_EQ(plat::MultiByteToUtf16(text, wide.data(), units), 18);
  EXPECT_EQ(std::u16string(wide.data()), u"Office Printer 42");
  EXPECT_EQ(wide[17], u'\0');

  int bytes = plat::Utf16ToMultiByte(wide.data(), nullptr, 0);
  ASSERT_EQ(bytes, 18);
  std::vector<char> back(bytes, '#');
  ASSERT_EQ(plat::Utf16ToMultiByte(wide.data(), back.data(), bytes), 18);
  EXPECT_STREQ(back.data(), text);
}

TEST(Codepage, EmptyTextIsItsTerminator) {
  char16_t unit = u'#';
  EXPECT_EQ(plat::MultiByteToUtf16("", &unit, 1), 1);
  EXPECT_EQ(unit, u'\0');
  char byte = '#';
  EXPECT_EQ(plat::Utf16ToMultiByte(u"", &byte, 1), 1);
  EXPECT_EQ(byte, '\0');
}

TEST(Codepage, TooSmallOutputAndNullInputFail) {
  char16_t wide[4];
  EXPECT_EQ(plat::MultiByteToUtf16("abcd", wide, 4), 0);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  char narrow[4];
  EXPECT_EQ(plat::Utf16ToMultiByte(u"abcd", narrow, 4), 0);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  EXPECT_EQ(plat::MultiByteToUtf16(nullptr, wide, 4), 0);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidParameter);
  EXPECT_EQ(plat::Utf16ToMultiByte(nullptr, narrow, 4), 0);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidParameter);
}

// Whatever the code page, a character it holds comes back unchanged.
TEST(Codepage, HeldCharacterRoundTrips) {
  char narrow[8] = {};
  ASSERT_GT(plat::Utf16ToMultiByte(u"\u00e9", narrow, sizeof(narrow)), 0);
  if (std::string(narrow) == "?") GTEST_SKIP() << "the code page has no U+00E9";
  char16_t wide[4] = {};
  ASSERT_EQ(plat::MultiByteToUtf16(narrow, wide, 4), 2);
  EXPECT_EQ(wide[0], u'\u00e9');
}

}  // namespace
