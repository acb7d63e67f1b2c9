/*
 * Turns a received ALERT block into a record and hands it to the alert UI module, or retracts an
 * alert by its number. RecvAlert reads and parses the block, then ShowAlert asks ResolveIcon for
 * the driver's icon. A cached icon is lent to the record; an outstanding request parks the record
 * in the wait queue. CompleteIconRequest only fills the cache, so parked records stay where they
 * are until FlushWaitingAlerts or a full queue takes them out. A record has one owner at a time,
 * either the caller or the queue.
 */
#include "client/protocol/alerts.h"

#include <cstring>

#include "client/core/alert_ui.h"
#include "client/core/allocation.h"
#include "client/core/decimal.h"
#include "client/core/process_state.h"
#include "client/protocol/protocol_ops.h"

namespace pelorin {
namespace {

AlertsState alertsState;

// Entries found behind one that went unfound for more than this many lookups
// longer move to the front.
constexpr uint32_t kAgeGapToFront = 3;

using TextField = const pl_char16* AlertRecord::*;

struct AlertTextKey {
  int keyword;
  TextField field;
};

// Drives both StoreAlertKey and FreeAlertRecord: a text field without a row here would be neither
// filled nor released.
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

// The record's texts are the client's char16_t texts seen through the module's type.
const pl_char16* AsRecordText(char16_t* text) {
  return reinterpret_cast<const pl_char16*>(text);
}
const char16_t* AsClientText(const pl_char16* text) {
  return reinterpret_cast<const char16_t*>(text);
}

// Undoes AsRecordText, so that delete[] sees the char16_t type under which StoreAlertKey took the
// text over. A field that was never filled is null, which delete[] accepts.
void FreeRecordText(const pl_char16* text) {
  delete[] const_cast<char16_t*>(AsClientText(text));
}

// Each call sets both severity and isError, so with several Severity lines the last one decides:
// ERROR followed by WARNING leaves isError at 0.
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
  // MatchKeyword compares beginnings, and "POP-UP_SYSTRAY" also begins with "POP-UP". It arrives
  // here as kValuePopUpSysTray only because its row comes first in the keyword table.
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
      // A repeated key replaces the earlier text, which has to be released first. On the first
      // occurrence the field is still null from the zero-filled record.
      FreeRecordText(record->*key.field);
      record->*key.field = AsRecordText(Utf8ToUtf16(value).release());
      return;
    }
  }
}

void ClearIcon(AlertRecord* record) {
  record->iconLength = 0;
  record->iconBytes = nullptr;
}

// Holds the queue's lock for a scope, or does nothing while no lock has been created. Unlock may
// be called early: it clears lock_, so the destructor does not leave the lock a second time.
class QueueLock {
 public:
  explicit QueueLock(AlertWaitQueue& queue) : lock_(queue.lockCreated ? &queue.lock : nullptr) {
    if (lock_ != nullptr) plat::EnterLock(lock_);
  }
  ~QueueLock() { Unlock(); }
  void Unlock() {
    if (lock_ != nullptr) plat::LeaveLock(lock_);
    lock_ = nullptr;
  }

 private:
  plat::Lock* lock_;
};

// Under the lock the caller holds.
AlertRecord* TakeFirstWaiting(AlertWaitQueue& queue) {
  if (queue.count == 0) return nullptr;
  AlertRecord* record = queue.slots[0];
  for (int i = 1; i < queue.count; ++i)
    queue.slots[i - 1] = queue.slots[i];
  // Clears the slot left over by the shift: with a, b, c waiting, a is taken, the slots become b,
  // c, null and count goes from 3 to 2.
  queue.slots[--queue.count] = nullptr;
  return record;
}

void ShowTakenAlert(AlertRecord* record) {
  // Without a socket the alert never waits again: it is shown or dropped.
  if (ShowAlert(kNoSocket, record) != 0) FreeAlertRecord(record);
}

void ShowOldestWaiting() {
  AlertWaitQueue& queue = alertsState.waitQueue;
  QueueLock lock(queue);
  AlertRecord* record = TakeFirstWaiting(queue);
  // The record is already out of the queue and belongs to this call, so the module's plShow can
  // run here without the lock.
  lock.Unlock();
  if (record != nullptr) ShowTakenAlert(record);
}

void ParkAlert(AlertRecord* record) {
  AlertWaitQueue& queue = alertsState.waitQueue;
  QueueLock lock(queue);
  if (queue.count == kAlertWaitSlots) {
    // ShowOldestWaiting enters the lock itself, so it is given back first. The oldest alert gives
    // up its wait to make room and is shown with whatever icon the cache has by then.
    lock.Unlock();
    ShowOldestWaiting();
    QueueLock again(queue);
    queue.slots[queue.count++] = record;
    return;
  }
  queue.slots[queue.count++] = record;
}

void ClearIconCache(IconCache& cache) {
  // Detaches the rest of the list before each front entry is deleted, so deletions do not nest.
  while (cache.front)
    cache.front = std::move(cache.front->next);
  cache.iconRequestCounter = 1;
}

}  // namespace

AlertsState& Alerts() {
  return alertsState;
}

void ResetAlertsState() {
  AlertWaitQueue& queue = alertsState.waitQueue;
  while (AlertRecord* record = TakeFirstWaiting(queue))
    FreeAlertRecord(record);
  ClearIconCache(alertsState.iconCache);
}

void CreateAlertListLock() {
  AlertWaitQueue& queue = alertsState.waitQueue;
  if (queue.lockCreated) return;
  plat::InitLock(&queue.lock);
  // Set only after InitLock, since QueueLock enters the lock as soon as this flag is true. A
  // second call changes nothing.
  queue.lockCreated = true;
}

void DeleteAlertListLock() {
  AlertWaitQueue& queue = alertsState.waitQueue;
  if (!queue.lockCreated) return;
  plat::DestroyLock(&queue.lock);
  queue.lockCreated = false;
}

AlertRecord* NewAlertRecord() {
  return NewObject<AlertRecord>();
}

void FreeAlertRecord(AlertRecord* record) {
  if (record == nullptr) return;
  for (const AlertTextKey& key : kAlertTextKeys)
    FreeRecordText(record->*key.field);
  // The record owns its block from the moment RecvAlert stores it. The icon bytes are left alone
  // because they belong to the cache entry.
  FreeBlockBuffer(static_cast<BlockBuffer*>(record->blockBuffer));
  delete record;
}

void ParseAlertBlock(AlertRecord* record) {
  const auto* block = static_cast<const BlockBuffer*>(record->blockBuffer);
  if (block == nullptr) return;
  WalkKeyLines(*block,
               [record](int keyword, const char* value) { StoreAlertKey(record, keyword, value); });
}

// Walks the list and ages each entry it passes, also when nothing is found in the end. Only the
// entry directly before the found one is compared. Take A before B, both of age 0, and look up B
// repeatedly: A's age becomes 1, 2, 3, then 4, and at the fourth lookup 4 - 0 exceeds 3, so B
// moves to the front.
IconEntry* LookupIcon(const char16_t* driverName) {
  IconCache& cache = alertsState.iconCache;
  IconEntry* before = nullptr;
  std::unique_ptr<IconEntry>* link = &cache.front;
  while (*link) {
    IconEntry* entry = link->get();
    if (!Utf16Equal(entry->driverName.get(), driverName)) {
      ++entry->age;
      before = entry;
      link = &entry->next;
      continue;
    }
    // The first comparison keeps the unsigned subtraction from wrapping. Without a predecessor the
    // entry is already at the front.
    if (before != nullptr && before->age > entry->age &&
        before->age - entry->age > kAgeGapToFront) {
      // Unlinks the entry by joining its successor to the link that held it. Only the owning
      // pointers change, so entry stays valid for the return.
      std::unique_ptr<IconEntry> moved = std::move(*link);
      *link = std::move(moved->next);
      moved->next = std::move(cache.front);
      cache.front = std::move(moved);
    }
    entry->age = 0;
    return entry;
  }
  return nullptr;
}

int ResolveIcon(plat::net::Socket socket, AlertRecord* record) {
  const char16_t* driverName = AsClientText(record->driverName);
  if (driverName == nullptr) {
    ClearIcon(record);
    return 1;
  }
  IconEntry* entry = LookupIcon(driverName);
  if (entry != nullptr && entry->requestNumber == 0) {
    record->iconLength = static_cast<int32_t>(entry->iconLength);
    // Borrowed from the cache: the bytes stay valid because entries are not removed while the
    // client runs, only by ResetAlertsState.
    record->iconBytes = entry->iconBytes.get();
    return 1;
  }
  // Every return below leaves the record without an icon, including the failures, after which
  // ShowAlert still shows it.
  ClearIcon(record);
  if (socket == kNoSocket) return 1;
  // A request for this driver is already under way, so the alert waits for that answer and no
  // second GET ICON is sent.
  if (entry != nullptr) return 0;

  std::unique_ptr<IconEntry> created(NewObject<IconEntry>());
  if (!created) return -1;
  // The entry outlives the record, so it needs its own copy of the name.
  created->driverName = CopyText(driverName);
  if (!created->driverName) return -1;
  IconCache& cache = alertsState.iconCache;
  created->requestNumber = cache.iconRequestCounter++;
  // Number 0 marks an answered entry, so it is skipped when the counter wraps: after 4294967295
  // comes 1.
  if (cache.iconRequestCounter == 0) cache.iconRequestCounter = 1;
  int sent = Ops().sendGetIcon(socket, created->driverName.get());
  // The entry joins the cache only once the request is sent. After a failure it is dropped here,
  // and the next alert of this driver tries again.
  if (sent != 0) return sent;
  created->age = 0;
  created->next = std::move(cache.front);
  cache.front = std::move(created);
  return 0;
}

int ShowAlert(plat::net::Socket socket, AlertRecord* record) {
  const AlertUi& ui = GetAlertUi();
  if (ui.uiHandle == 0 || ui.plShow == nullptr) return 1;
  int resolved = ResolveIcon(socket, record);
  if (resolved == 0) {
    ParkAlert(record);
    return 0;
  }
  // The module gets the record itself, which the callers release after this returns. A failed icon
  // request does not stop the alert; its code is merely passed on, and being not 0 it leaves the
  // record with the caller.
  ui.plShow(record->alertId, record);
  return resolved;
}

// The answer names no driver, so it goes to the smallest outstanding number: with entries numbered
// 4, 0 and 3 the bytes go to 3. This relies on answers arriving in the order of the requests. An
// answer without bytes also settles the entry, and later alerts then show without an icon.
void CompleteIconRequest(std::unique_ptr<unsigned char[]> bytes, uint32_t count) {
  IconEntry* oldest = nullptr;
  for (IconEntry* entry = alertsState.iconCache.front.get(); entry != nullptr;
       entry = entry->next.get()) {
    if (entry->requestNumber == 0) continue;
    if (oldest == nullptr || entry->requestNumber < oldest->requestNumber) oldest = entry;
  }
  if (oldest == nullptr) return;  // nobody waits: the bytes are released
  oldest->requestNumber = 0;
  oldest->iconLength = count;
  oldest->iconBytes = std::move(bytes);
}

void FlushWaitingAlerts() {
  ShowOldestWaiting();
  AlertWaitQueue& queue = alertsState.waitQueue;
  QueueLock lock(queue);
  while (AlertRecord* record = TakeFirstWaiting(queue))
    ShowTakenAlert(record);
}

int RecvAlert(plat::net::Socket socket, char* lineBuffer, int size, int count, int argument,
              int afterHeader) {
  AlertRecord* record = NewAlertRecord();
  if (record == nullptr) return kErrAlertNoMemory;
  BlockBuffer* block = nullptr;
  int read = RecvBlock(socket, lineBuffer, count, afterHeader, &block);
  if (read < 0) {
    FreeAlertRecord(record);
    return read;
  }
  // From here on FreeAlertRecord releases the block together with the record.
  record->blockBuffer = block;
  if (State().stopRequested) {
    FreeAlertRecord(record);
    return 0;
  }
  ParseAlertBlock(record);

  bool parked = false;
  // Read before ReturnLeftover, which writes over the start of the line buffer.
  switch (MatchKeyword(lineBuffer + argument)) {
    case kKeywordShow:
      parked = ShowAlert(socket, record) == 0;
      break;
    case kKeywordRetract: {
      const AlertUi& ui = GetAlertUi();
      // Retracting needs only the number, so the record is released below like one that was shown.
      if (ui.uiHandle != 0 && ui.plRetract != nullptr) ui.plRetract(record->alertId);
      break;
    }
    default:
      FreeAlertRecord(record);
      return kErrAlertArgument;
  }
  // The block belongs to the record, so the bytes behind it are copied out before the record is
  // released.
  int result = ReturnLeftover(*block, lineBuffer, size);
  if (!parked) FreeAlertRecord(record);
  return result;
}

}  // namespace pelorin
