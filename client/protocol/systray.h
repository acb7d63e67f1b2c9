// SYSTRAY_TEXT: the record of tray, menu and start-up dialog texts built from its
// block, and the decisions the handler takes with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "client/protocol/framing.h"
#include "client/base/text_conversion.h"
#include "modules/alert_ui_interface.h"

namespace pelorin {

// What the kept tray texts of the process may take at most, in bytes of UTF-16.
inline constexpr size_t kKeptTrayTextBytes = 1u << 20;

// Owns the texts SysTrayTextRecords point at. The module may keep using them
// after the calls, so each stays for the life of the process (until Clear); a
// text that is kept already is given again, not kept twice. A new text that
// would take the kept texts beyond the limit is not kept.
class KeptTrayTexts {
 public:
  explicit KeptTrayTexts(size_t limitBytes = kKeptTrayTextBytes) : limit_(limitBytes) {}
  // The kept copy of the UTF-8 text's UTF-16 form; null when it is new and does
  // not fit within the limit, or there is no memory.
  const char16_t* Keep(const char* utf8);
  size_t bytes() const { return bytes_; }
  void Clear();

 private:
  size_t limit_;
  size_t bytes_ = 0;
  std::vector<Utf16Text> texts_;
  std::unordered_set<std::u16string_view> index_;
};

// Fills the record from the block's key lines: size set, a later line replacing an
// earlier one for the same field, "&Yup" and "&Nah" for absent button texts, and
// each turn-on and turn-off text and URL kept only as a pair. The texts are kept
// in kept; one that cannot be kept leaves its field as if its line were absent.
void BuildSysTrayText(const BlockBuffer& block, KeptTrayTexts* kept, SysTrayTextRecord* record);

// Whether plStartupDialog is called: the module has it and either the client was
// not started with "/auto", or it replaced a running client and alerts are off.
bool ShouldOfferStartupDialog(bool hasStartupDialog, bool startedAuto, bool replacedInstance,
                              uint32_t uiEnabled);
// Whether plInit is called (otherwise the module is shut down and unloaded): the
// module has it and the UI is initialised, alerts are on, or the user chose (0 or 1).
bool ShouldInitAlertUi(bool hasInit, intptr_t uiHandle, uint32_t uiEnabled, int answer);
// Whether the answer becomes the new UIEnabled, in memory and in the registry.
bool ShouldStoreAnswer(int answer, uint32_t uiEnabled);

}  // namespace pelorin
