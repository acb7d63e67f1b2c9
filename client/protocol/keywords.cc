#include "client/protocol/keywords.h"

#include <cstdint>

namespace pelorin {

#define PELORIN_KEYWORD(text) \
  { text, sizeof(text) - 1 }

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

// The table's indices grouped by their keyword's first byte, each group in table
// order, so a match looks only at the keywords that can match.
static_assert(kKeywordCount < 256, "indices are bytes");

struct FirstByteIndex {
  uint8_t start[257] = {};
  uint8_t indices[kKeywordCount] = {};

  FirstByteIndex() {
    int counts[256] = {};
    for (int k = 0; KeywordTable[k].length != 0; ++k)
      ++counts[static_cast<unsigned char>(KeywordTable[k].text[0])];
    for (int b = 0; b < 256; ++b)
      start[b + 1] = static_cast<uint8_t>(start[b] + counts[b]);
    int placed[256] = {};
    for (int k = 0; KeywordTable[k].length != 0; ++k) {
      auto b = static_cast<unsigned char>(KeywordTable[k].text[0]);
      indices[start[b] + placed[b]++] = static_cast<uint8_t>(k);
    }
  }
};

}  // namespace

int MatchKeyword(const char* text, const char** after) {
  static const FirstByteIndex byFirst;
  if (after != nullptr) *after = nullptr;
  if (text == nullptr) return kNoKeyword;
  auto first = static_cast<unsigned char>(text[0]);
  for (int at = byFirst.start[first]; at < byFirst.start[first + 1]; ++at) {
    int index = byFirst.indices[at];
    const KeywordEntry& entry = KeywordTable[index];
    int i = 0;
    // Stops at the first differing byte, so a shorter text (its zero) never matches.
    while (i < entry.length && text[i] == entry.text[i])
      ++i;
    if (i == entry.length) {
      if (after != nullptr) *after = text + entry.length;
      return index;
    }
  }
  return kNoKeyword;
}

}  // namespace pelorin
