#include "client/protocol/alert_block.h"

#include "client/base/allocation.h"
#include "client/base/decimal.h"
#include "client/base/text_conversion.h"
#include "client/protocol/framing.h"
#include "client/protocol/keywords.h"

namespace pelorin {
namespace {

using TextField = const pl_char16* AlertRecord::*;

struct AlertTextKey {
  int keyword;
  TextField field;
};

constexpr AlertTextKey kAlertTextKeys[] = {
    {kKeyPrinterName, &AlertRecord::printerName},
    {kKeyDriverName, &AlertRecord::driverName},
    {kKeyPortName, &AlertRecord::portName},
    {kKeyShortDescription, &AlertRecord::shortDescription},
    {kKeyLongDescription, &AlertRecord::longDescription},
    {kKeyAlertUrlText, &AlertRecord::alertUrlText},
    {kKeyAlertUrl, &AlertRecord::alertUrl},
    {kKeySuppliesStatusUrlText, &AlertRecord::suppliesStatusUrlText},
    {kKeySuppliesStatusUrl, &AlertRecord::suppliesStatusUrl},
    {kKeyOrderSuppliesUrlText, &AlertRecord::orderSuppliesUrlText},
    {kKeyOrderSuppliesUrl, &AlertRecord::orderSuppliesUrl},
    {kKeyDeviceStatusUrlText, &AlertRecord::deviceStatusUrlText},
    {kKeyDeviceStatusUrl, &AlertRecord::deviceStatusUrl},
    {kKeyHelpUrlText, &AlertRecord::helpUrlText},
    {kKeyHelpUrl, &AlertRecord::helpUrl},
    {kKeyCaption, &AlertRecord::caption},
    {kKeySeverityText, &AlertRecord::severityText},
};

const pl_char16* AsRecordText(char16_t* text) {
  return reinterpret_cast<const pl_char16*>(text);
}

void FreeRecordText(const pl_char16* text) {
  delete[] const_cast<char16_t*>(AsClientText(text));
}

void StoreSeverity(AlertRecord* record, const char* value) {
  switch (MatchKeyword(value)) {
    case kValueError:
      record->severity = PL_SEVERITY_ERROR;
      record->isError = 1;
      return;
    case kValueWarning:
      record->severity = PL_SEVERITY_WARNING;
      break;
    case kValueNotification:
      record->severity = PL_SEVERITY_NOTIFICATION;
      break;
    default:
      record->severity = PL_SEVERITY_OTHER;
      break;
  }
  record->isError = 0;
}

// The flags are only ever set, so NotifyBy lines add up.
void StoreNotifyBy(AlertRecord* record, const char* value) {
  switch (MatchKeyword(value)) {
    case kValuePopUpSysTray:
      record->popUp = 1;
      record->sysTray = 1;
      break;
    case kValuePopUp:
      record->popUp = 1;
      break;
    case kValueSysTray:
    case kValueTaskbarIcon:
      record->sysTray = 1;
      break;
    default:
      break;
  }
}

void StoreAlertKey(AlertRecord* record, int keyword, const char* value) {
  if (keyword == kKeyId) {
    record->alertId = ReadDecimal(value);
  } else if (keyword == kKeySeverity) {
    StoreSeverity(record, value);
  } else if (keyword == kKeyNotifyBy) {
    StoreNotifyBy(record, value);
  } else {
    for (const AlertTextKey& key : kAlertTextKeys) {
      if (key.keyword != keyword) continue;
      FreeRecordText(record->*key.field);
      record->*key.field = AsRecordText(Utf8ToUtf16(value).release());
      return;
    }
  }
}

void FreeAlertRecord(AlertRecord* record) {
  for (const AlertTextKey& key : kAlertTextKeys)
    FreeRecordText(record->*key.field);
  // The record holds its block since RecvAlert gave it up.
  OwnedBlockBuffer block(static_cast<BlockBuffer*>(record->blockBuffer));
  delete record;
}

}  // namespace

OwnedAlertRecord NewAlertRecord() {
  return OwnedAlertRecord(NewObject<AlertRecord>(), AlertRecordRelease{&FreeAlertRecord});
}

void ParseAlertBlock(AlertRecord* record) {
  const auto* block = static_cast<const BlockBuffer*>(record->blockBuffer);
  if (block == nullptr) return;
  WalkKeyLines(*block,
               [record](int keyword, const char* value) { StoreAlertKey(record, keyword, value); });
}

}  // namespace pelorin
