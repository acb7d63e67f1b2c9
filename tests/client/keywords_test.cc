/*
 * Checks the keyword table and its matcher against each other: one test walks the table by index,
 * the other feeds the matcher fixed texts. A match gives the entry's index and, through the
 * optional second argument, the position just past the matched text. No match gives kNoKeyword and
 * a null position.
 */
#include "client/protocol/keywords.h"

#include <cstring>

#include <gtest/gtest.h>

namespace pelorin {
namespace {

TEST(KeywordTableTest, EveryEntryIsFoundAtItsOwnIndex) {
  // So no entry is hidden behind an earlier one that begins it.
  for (int i = 0; i < kKeywordCount; ++i) {
    const KeywordEntry& entry = KeywordTable[i];
    ASSERT_EQ(entry.length, static_cast<int>(std::strlen(entry.text))) << i;
    const char* after = nullptr;
    EXPECT_EQ(MatchKeyword(entry.text, &after), i) << entry.text;
    EXPECT_EQ(after, entry.text + entry.length) << entry.text;
  }
  // The slot at kKeywordCount is an end marker, so the array holds one element more than the
  // count.
  EXPECT_EQ(KeywordTable[kKeywordCount].length, 0);
  EXPECT_STREQ(KeywordTable[kKeywordCount].text, "");
}

// Delimiters belong to some entries: "VERSION 260" ends at 8, past the space, so "VERSION" alone
// does not match. Where several entries fit, the longer one is expected: "POP-UP_SYSTRAY" gives
// 14, while "POP-UP_X" falls back to 6.
TEST(MatchKeywordTest, PrefixAndCaseRules) {
  struct Case {
    const char* text;
    int index;
    int afterOffset;  // -1: no position
  } cases[] = {
      {"QUIT", kKeywordQuit, 4},
      {"QUITX", kKeywordQuit, 4},
      {"quit", kNoKeyword, -1},
      {"QUI", kNoKeyword, -1},
      {"VERSION 260", kKeywordVersion, 8},
      {"VERSION", kNoKeyword, -1},
      {"260", kKeywordVersion260, 3},
      {"ONX", kKeywordOn, 2},
      {"OFF", kKeywordOff, 3},
      {"Severity=ERROR", kKeySeverity, 9},
      {"SeverityText=x", kKeySeverityText, 13},
      {"Severity", kNoKeyword, -1},
      {"DialogNo=x", kKeyDialogNo, 9},
      {"DialogNoInfo=x", kKeyDialogNoInfo, 13},
      {"HelpURL=x", kKeyHelpUrl, 8},
      {"HelpURLText=x", kKeyHelpUrlText, 12},
      {"OrderSuppliesURLText=", kKeyOrderSuppliesUrlText, 21},
      {"POP-UP_SYSTRAY", kValuePopUpSysTray, 14},
      {"POP-UP", kValuePopUp, 6},
      {"POP-UP_X", kValuePopUp, 6},
      {"SYSTRAY", kValueSysTray, 7},
      {"SYSTRAY_TEXT", kKeywordSysTrayText, 12},
      {"PART 1", kKeywordPart, 5},
      {"", kNoKeyword, -1},
  };
  for (const Case& c : cases) {
    // A non-null start value shows that a failed match writes null instead of leaving the pointer
    // alone.
    const char* after = reinterpret_cast<const char*>(1);
    EXPECT_EQ(MatchKeyword(c.text, &after), c.index) << c.text;
    if (c.afterOffset < 0) {
      EXPECT_EQ(after, nullptr) << c.text;
    } else {
      EXPECT_EQ(after, c.text + c.afterOffset) << c.text;
    }
  }
  EXPECT_EQ(MatchKeyword(nullptr), kNoKeyword);
}

}  // namespace
}  // namespace pelorin
