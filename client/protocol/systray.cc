/*
 * Turns a SYSTRAY_TEXT block into a record for the alert UI module and decides what follows from
 * it. BuildSysTrayText walks the key lines, finds each key's field in a table and stores the
 * pointer KeptTrayTexts gives, so the record owns no text and its kept texts last only until kept
 * is cleared. The three Should functions decide from their arguments alone and change nothing.
 */
#include "client/protocol/systray.h"

#include <new>

namespace pelorin {
namespace {

using TextField = const pl_char16* SysTrayTextRecord::*;

struct SysTrayKey {
  int keyword;
  TextField field;
};

// Two keywords may share a field: kKeyHoverText and kKeyHelpUrlText both fill hoverText, and the
// one that comes last in the block wins.
constexpr SysTrayKey kSysTrayKeys[] = {
    {kKeyHoverText, &SysTrayTextRecord::hoverText},
    {kKeyHelpUrlText, &SysTrayTextRecord::hoverText},
    {kKeyDefaultUrl, &SysTrayTextRecord::defaultUrl},
    {kKeyHelpUrl, &SysTrayTextRecord::defaultUrl},
    {kKeyMenuTurnOnAlertsText, &SysTrayTextRecord::menuTurnOnAlertsText},
    {kKeyMenuTurnOffAlertsText, &SysTrayTextRecord::menuTurnOffAlertsText},
    {kKeyMenuTurnOnAlertsUrl, &SysTrayTextRecord::menuTurnOnAlertsUrl},
    {kKeyMenuTurnOffAlertsUrl, &SysTrayTextRecord::menuTurnOffAlertsUrl},
    {kKeyMenuOpen, &SysTrayTextRecord::menuOpen},
    {kKeyMenuExit, &SysTrayTextRecord::menuExit},
    {kKeyDialogCaption, &SysTrayTextRecord::dialogCaption},
    {kKeyDialogQuery, &SysTrayTextRecord::dialogQuery},
    {kKeyDialogYes, &SysTrayTextRecord::dialogYes},
    {kKeyDialogNo, &SysTrayTextRecord::dialogNo},
    {kKeyDialogNoInfo, &SysTrayTextRecord::dialogNoInfo},
    {kKeyOkButtonText, &SysTrayTextRecord::okButtonText},
    {kKeyCancelButtonText, &SysTrayTextRecord::cancelButtonText},
};

// The record's 16-bit text type is the module's (wchar_t on Windows); the units
// are the same.
const pl_char16* const kDefaultOk = reinterpret_cast<const pl_char16*>(u"&Yup");
const pl_char16* const kDefaultCancel = reinterpret_cast<const pl_char16*>(u"&Nah");

void KeepPair(const pl_char16*& text, const pl_char16*& url) {
  if (text == nullptr || url == nullptr) {
    text = nullptr;
    url = nullptr;
  }
}

}  // namespace

const char16_t* KeptTrayTexts::Keep(const char* utf8) {
  Utf16Text text = Utf8ToUtf16(utf8);
  if (!text) return nullptr;
  // The view points at text's own characters, which have to stay in place when text moves into
  // texts_.
  std::u16string_view view(text.get());
  auto found = index_.find(view);
  if (found != index_.end()) return found->data();
  const size_t bytes = (view.size() + 1) * sizeof(char16_t);
  // bytes_ never exceeds limit_, so the subtraction cannot wrap.
  if (bytes > limit_ - bytes_) return nullptr;
  try {
    // Room is reserved before the index changes, so that push_back needs no memory and cannot
    // leave a view of a freed text behind.
    texts_.reserve(texts_.size() + 1);
    index_.insert(view);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  texts_.push_back(std::move(text));
  bytes_ += bytes;
  return view.data();
}

void KeptTrayTexts::Clear() {
  // The index goes first, as its views point into the texts.
  index_.clear();
  texts_.clear();
  bytes_ = 0;
}

void BuildSysTrayText(const BlockBuffer& block, KeptTrayTexts* kept, SysTrayTextRecord* record) {
  *record = SysTrayTextRecord{};
  record->size = static_cast<int32_t>(sizeof(SysTrayTextRecord));
  WalkKeyLines(block, [kept, record](int keyword, const char* value) {
    for (const SysTrayKey& key : kSysTrayKeys) {
      if (key.keyword != keyword) continue;
      record->*key.field = reinterpret_cast<const pl_char16*>(kept->Keep(value));
      return;
    }
  });
  if (record->okButtonText == nullptr) record->okButtonText = kDefaultOk;
  if (record->cancelButtonText == nullptr) record->cancelButtonText = kDefaultCancel;
  // Only after the walk, since the two lines of a pair may come in either order.
  KeepPair(record->menuTurnOnAlertsText, record->menuTurnOnAlertsUrl);
  KeepPair(record->menuTurnOffAlertsText, record->menuTurnOffAlertsUrl);
}

bool ShouldOfferStartupDialog(bool hasStartupDialog, bool startedAuto, bool replacedInstance,
                              uint32_t uiEnabled) {
  return hasStartupDialog && (!startedAuto || (replacedInstance && uiEnabled == 0));
}

bool ShouldInitAlertUi(bool hasInit, intptr_t uiHandle, uint32_t uiEnabled, int answer) {
  return hasInit && (uiHandle != 0 || uiEnabled != 0 || answer == 0 || answer == 1);
}

bool ShouldStoreAnswer(int answer, uint32_t uiEnabled) {
  // The range check comes first: an answer of -1 would otherwise be cast to 4294967295 and pass as
  // a new setting.
  return (answer == 0 || answer == 1) && static_cast<uint32_t>(answer) != uiEnabled;
}

}  // namespace pelorin
