/*
 * Finds which protocol keyword a text begins with and reports its row in KeywordTable.
 * MatchKeyword hashes the first two bytes to a group and compares the text with that group's
 * keywords only. The groups come from TwoByteIndex, which is built from the table on the first
 * call. Callers compare the returned row with constants such as kKeyId, so the order of the rows
 * must agree with those constants.
 */
#include "client/protocol/keywords.h"

#include <cstdint>
#include <cstring>

namespace pelorin {

// Takes string literals only: sizeof counts the closing zero, so "QUIT" gives 5 - 1 = 4.
#define PELORIN_KEYWORD(text) \
  { text, sizeof(text) - 1 }

// Where one keyword begins another, the longer must come first, as "POP-UP_SYSTRAY" does before
// "POP-UP" and "SYSTRAY_TEXT" before "SYSTRAY". The closing "=" or space is part of the keyword
// and keeps "Severity=" apart from "SeverityText=". The last row's length of 0 ends the loops over
// the table.
const KeywordEntry KeywordTable[kKeywordCount + 1] = {
    PELORIN_KEYWORD("QUIT"),
    PELORIN_KEYWORD("VERSION "),
    PELORIN_KEYWORD("100"),
    PELORIN_KEYWORD("260"),
    PELORIN_KEYWORD("BINARY "),
    PELORIN_KEYWORD("PART "),
    PELORIN_KEYWORD("SYSTRAY_TEXT"),
    PELORIN_KEYWORD("ALERT "),
    PELORIN_KEYWORD("ALERTS_ON_OFF "),
    PELORIN_KEYWORD("OFF"),
    PELORIN_KEYWORD("ON"),
    PELORIN_KEYWORD("APPNAMENPARAMS "),
    PELORIN_KEYWORD("SHOW"),
    PELORIN_KEYWORD("RETRACT"),
    PELORIN_KEYWORD("Id="),
    PELORIN_KEYWORD("Severity="),
    PELORIN_KEYWORD("NotifyBy="),
    PELORIN_KEYWORD("PrinterName="),
    PELORIN_KEYWORD("DriverName="),
    PELORIN_KEYWORD("PortName="),
    PELORIN_KEYWORD("LongDescription="),
    PELORIN_KEYWORD("ShortDescription="),
    PELORIN_KEYWORD("OrderSuppliesURL="),
    PELORIN_KEYWORD("OrderSuppliesURLText="),
    PELORIN_KEYWORD("HelpURLText="),
    PELORIN_KEYWORD("HelpURL="),
    PELORIN_KEYWORD("DeviceStatusURLText="),
    PELORIN_KEYWORD("DeviceStatusURL="),
    PELORIN_KEYWORD("SuppliesStatusURLText="),
    PELORIN_KEYWORD("SuppliesStatusURL="),
    PELORIN_KEYWORD("ERROR"),
    PELORIN_KEYWORD("WARNING"),
    PELORIN_KEYWORD("NOTIFICATION"),
    PELORIN_KEYWORD("TASKBAR-ICON"),
    PELORIN_KEYWORD("SYSTRAY"),
    PELORIN_KEYWORD("POP-UP_SYSTRAY"),
    PELORIN_KEYWORD("POP-UP"),
    PELORIN_KEYWORD("Caption="),
    PELORIN_KEYWORD("AlertURLText="),
    PELORIN_KEYWORD("AlertURL="),
    PELORIN_KEYWORD("SeverityText="),
    PELORIN_KEYWORD("HoverText="),
    PELORIN_KEYWORD("DefaultURL="),
    PELORIN_KEYWORD("MenuExit="),
    PELORIN_KEYWORD("MenuOpen="),
    PELORIN_KEYWORD("DialogCaption="),
    PELORIN_KEYWORD("DialogQuery="),
    PELORIN_KEYWORD("DialogYes="),
    PELORIN_KEYWORD("DialogNo="),
    PELORIN_KEYWORD("DialogNoInfo="),
    PELORIN_KEYWORD("OKButtonText="),
    PELORIN_KEYWORD("CancelButtonText="),
    PELORIN_KEYWORD("MenuTurnOnAlertsURL="),
    PELORIN_KEYWORD("MenuTurnOnAlertsText="),
    PELORIN_KEYWORD("MenuTurnOffAlertsURL="),
    PELORIN_KEYWORD("MenuTurnOffAlertsText="),
    {"", 0},
};

#undef PELORIN_KEYWORD

namespace {

// The table's indices grouped by their keyword's first two bytes (every keyword
// has two), each group in table order, so a match looks only at the keywords
// that can match. The groups are a hash's: a few share one.
static_assert(kKeywordCount < 256, "indices are bytes");

// Must be a power of two, because GroupOf masks with kGroups - 1.
constexpr int kGroups = 256;

// For "Po", 80 * 31 + 111 = 2591, which the mask reduces to 31. "10" gives 1567 and also lands in
// 31, so "PortName=" and "100" share a group and the full comparison tells them apart.
int GroupOf(unsigned char first, unsigned char second) {
  return (first * 31 + second) & (kGroups - 1);
}

// Group g holds indices[start[g]] up to, but not including, indices[start[g + 1]]. The extra
// element of start closes the last group.
struct TwoByteIndex {
  uint8_t start[kGroups + 1] = {};
  uint8_t indices[kKeywordCount] = {};

  TwoByteIndex() {
    int counts[kGroups] = {};
    for (int k = 0; KeywordTable[k].length != 0; ++k)
      ++counts[GroupOfKeyword(k)];
    for (int g = 0; g < kGroups; ++g)
      start[g + 1] = static_cast<uint8_t>(start[g] + counts[g]);
    int placed[kGroups] = {};
    // This second pass in table order keeps rows in order within a group: "ALERT " (row 7) is
    // placed before "ALERTS_ON_OFF " (row 8).
    for (int k = 0; KeywordTable[k].length != 0; ++k) {
      int g = GroupOfKeyword(k);
      indices[start[g] + placed[g]++] = static_cast<uint8_t>(k);
    }
  }

  static int GroupOfKeyword(int k) {
    const char* text = KeywordTable[k].text;
    return GroupOf(static_cast<unsigned char>(text[0]), static_cast<unsigned char>(text[1]));
  }
};

}  // namespace

// Compares beginnings and respects case. For "Id=12" it returns the row of "Id=" and sets *after
// to "12"; without a match *after is null.
int MatchKeyword(const char* text, const char** after) {
  static const TwoByteIndex byStart;
  if (after != nullptr) *after = nullptr;
  // No keyword is shorter than two bytes; the second is read only after a first.
  if (text == nullptr || text[0] == '\0') return kNoKeyword;
  // A text of one byte is fine here: its closing zero serves as the second.
  int group = GroupOf(static_cast<unsigned char>(text[0]), static_cast<unsigned char>(text[1]));
  // An empty group has equal bounds, so the loop ends at once.
  for (int at = byStart.start[group]; at < byStart.start[group + 1]; ++at) {
    int index = byStart.indices[at];
    const KeywordEntry& entry = KeywordTable[index];
    // Stops at the text's end too, so a shorter text (its zero) never matches.
    if (std::strncmp(text, entry.text, static_cast<size_t>(entry.length)) == 0) {
      if (after != nullptr) *after = text + entry.length;
      return index;
    }
  }
  return kNoKeyword;
}

}  // namespace pelorin
