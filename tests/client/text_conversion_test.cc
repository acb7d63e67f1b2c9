/*
 * Fixes the behaviour of the UTF-16 and UTF-8 converters in both directions. Each UTF-16 unit is
 * encoded on its own in one to three bytes, so a surrogate pair takes six bytes instead of
 * standard UTF-8's four; the decoder accepts that form and refuses four-byte leads. EncodeUtf8 and
 * DecodeUtf8 fill the caller's buffer and report how far they got, while Utf16ToUtf8 and
 * Utf8ToUtf16 return owned texts, or null on null input or lack of memory.
 */
#include "client/base/text_conversion.h"

#include <string>

#include <gtest/gtest.h>

#include "client/base/allocation.h"

namespace pelorin {
namespace {

std::string Encoded(const std::u16string& units) {
  Utf8Text text = Utf16ToUtf8(units.c_str());
  // A std::string must not be built from a null pointer, so a failed conversion shows up as a
  // readable mismatch.
  return text ? std::string(text.get()) : std::string("(null)");
}

TEST(Utf16ToUtf8Test, EncodesEachUnitOnItsOwn) {
  struct Case {
    std::u16string units;
    std::string bytes;
  } cases[] = {
      {u"A", "A"},
      {u"\u007F", "\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"\u00E9", "\xC3\xA9"},
      {u"\u07FF", "\xDF\xBF"},
      {u"\u0800", "\xE0\xA0\x80"},
      {u"\u4E2D", "\xE4\xB8\xAD"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      // A surrogate pair is not combined: two three-byte sequences.
      {std::u16string{char16_t(0xD83D), char16_t(0xDE00)}, "\xED\xA0\xBD\xED\xB8\x80"},
      {u"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Encoded(c.units), c.bytes) << c.bytes;
}

TEST(Utf16ToUtf8Test, WorstCaseTextConvertsWhole) {
  std::u16string units(10, u'\u0800');
  // The units run from 0x0800 to 0x9800, below the surrogates, and each needs three bytes, the
  // most a unit can take: 10 units give 30 bytes.
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(0x0800 + i * 0x1000);
  EXPECT_EQ(Encoded(units).size(), 30u);
}

TEST(Utf16ToUtf8Test, EncodeStopsBeforeASequenceThatDoesNotFit) {
  const char16_t units[] = {u'A', u'\u00E9', u'B'};
  char out[4] = {};
  // With room for 2, "A" takes one byte and the two-byte sequence does not fit, so the result is 1
  // and no half sequence is counted. With room for 3 both fit and "B" is left out.
  EXPECT_EQ(EncodeUtf8(units, 3, out, 2), 1u);
  EXPECT_EQ(EncodeUtf8(units, 3, out, 3), 3u);
  EXPECT_EQ(std::string(out, 3), "A\xC3\xA9");
}

// The code says why decoding stopped, and consumed counts whole sequences only: "A" followed by
// two bytes of a three-byte sequence consumes 1. Room is counted in units, not bytes.
TEST(DecodeUtf8Test, CodesAndConsumedBytes) {
  struct Case {
    std::string bytes;
    size_t room;
    int code;
    size_t consumed;
    std::u16string units;
  } cases[] = {
      {"A\xC3\xA9", 8, kDecodeComplete, 3, u"A\u00E9"},
      {"\xE4\xB8\xAD", 8, kDecodeComplete, 3, u"\u4E2D"},
      {"\xED\xA0\xBD\xED\xB8\x80", 8, kDecodeComplete, 6,
       std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
      // Overlong forms are taken at their value.
      {std::string("\xC0\x80", 2), 8, kDecodeComplete, 2, std::u16string(1, u'\0')},
      {"ABC", 2, kDecodeNoRoom, 2, u"AB"},
      {"A\xC3", 8, kDecodeTruncatedTwo, 1, u"A"},
      {"A\xE4\xB8", 8, kDecodeTruncatedThree, 1, u"A"},
      {"A\xC3\x42", 8, kDecodeBadFirstContinuation, 1, u"A"},
      {"\xE4\x41\x80", 8, kDecodeBadFirstContinuation, 0, u""},
      {"\xE4\xB8\x41", 8, kDecodeBadSecondContinuation, 0, u""},
      {"\x80", 8, kDecodeBadLead, 0, u""},
      {"AB\xF0\x9F\x98\x80", 8, kDecodeBadLead, 2, u"AB"},
      {"", 0, kDecodeComplete, 0, u""},
  };
  for (const Case& c : cases) {
    char16_t out[8] = {};
    // No case expects 99, so a count the decoder fails to write is noticed.
    size_t consumed = 99;
    size_t written = 99;
    EXPECT_EQ(DecodeUtf8(c.bytes.data(), c.bytes.size(), out, c.room, &consumed, &written), c.code)
        << c.bytes;
    EXPECT_EQ(consumed, c.consumed) << c.bytes;
    // Built with its length because the bytes C0 80 decode to a zero unit, where a constructor
    // taking only the pointer would stop.
    EXPECT_EQ(std::u16string(out, written), c.units) << c.bytes;
  }
}

// The caller gets no error code here: what precedes the fault is returned, and a fault at the very
// start gives an empty text, not null.
TEST(Utf8ToUtf16Test, StopsAtTheFirstFaultySequence) {
  struct Case {
    const char* bytes;
    std::u16string text;
  } cases[] = {
      {"Caf\xC3\xA9", u"Caf\u00E9"},
      {"A\xC3\x42", u"A"},
      {"AB\xE4\xB8", u"AB"},
      {"\xF0\x9F\x98\x80", u""},
      {"AB\xF0\x9F\x98\x80", u"AB"},
      {"\xC0\x80X", u""},  // the zero unit ends the text
      {"", u""},
  };
  for (const Case& c : cases) {
    Utf16Text text = Utf8ToUtf16(c.bytes);
    ASSERT_TRUE(text) << c.bytes;
    EXPECT_EQ(std::u16string(text.get()), c.text) << c.bytes;
  }
}

// The round trip works only because both directions treat the halves separately; a strict UTF-8
// decoder would reject the six bytes in between.
TEST(TextConversionTest, PairRoundTrips) {
  const char16_t pair[] = {0xD83D, 0xDE00, 0};
  Utf8Text bytes = Utf16ToUtf8(pair);
  ASSERT_TRUE(bytes);
  Utf16Text back = Utf8ToUtf16(bytes.get());
  ASSERT_TRUE(back);
  EXPECT_EQ(std::u16string(back.get()), std::u16string(pair));
}

TEST(TextConversionTest, NullInputAndNoMemoryGiveNull) {
  EXPECT_FALSE(Utf16ToUtf8(nullptr));
  EXPECT_FALSE(Utf8ToUtf16(nullptr));
  FailAllocationsForTesting(0, 2);
  EXPECT_FALSE(Utf16ToUtf8(u"abc"));
  EXPECT_FALSE(Utf8ToUtf16("abc"));
  // Must come before the last check, which shows that conversion works again after a failed
  // allocation.
  ResetAllocationFailuresForTesting();
  EXPECT_TRUE(Utf8ToUtf16("abc"));
}

}  // namespace
}  // namespace pelorin
