#include "platform/internal/cups_ipp_read_posix.h"

#include <cstdint>

#include "platform/spooler.h"

namespace plat::spool::cups {
namespace {

constexpr size_t kHeaderBytes = 8;  // version, status code, request id
constexpr int kLastDelimiter = 0x0F;
constexpr int kStateProcessing = 4;
constexpr int kStateStopped = 5;
constexpr int kTypeDefault = CUPS_PRINTER_DEFAULT;  // the scheduler's default
// A group of printers, not a device.
constexpr int kTypeClass = CUPS_PRINTER_CLASS | CUPS_PRINTER_IMPLICIT;

uint32_t BigEndian(std::string_view bytes) {
  uint32_t value = 0;
  for (char c : bytes)
    value = value << 8 | static_cast<unsigned char>(c);
  return value;
}

// Takes fields off the front of bytes, never past their end.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : rest_(bytes) {}
  bool Take(size_t count, std::string_view* out) {
    if (rest_.size() < count) return false;
    *out = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return true;
  }
  // A field after its two-byte length.
  bool TakeCounted(std::string_view* out) {
    std::string_view length;
    return Take(2, &length) && Take(BigEndian(length), out);
  }
  bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// A text with a language holds both, each after its length, and nothing else.
bool LanguageText(std::string_view value, std::string_view* text) {
  Cursor parts(value);
  std::string_view language;
  return parts.TakeCounted(&language) && parts.TakeCounted(text) && parts.empty();
}

// One item of the attribute groups: a group's delimiter (no name, no value), or
// a value with its attribute's name, empty for an additional value.
struct Item {
  int tag = 0;
  std::string_view name;
  std::string_view value;
  bool delimiter() const { return tag <= kLastDelimiter; }
};

// The values of fixed size have it, as libcups requires of them too.
bool WellFormed(const Item& item) {
  std::string_view text;
  switch (item.tag) {
    case IPP_TAG_INTEGER:
    case IPP_TAG_ENUM:
      return item.value.size() == 4;
    case IPP_TAG_BOOLEAN:
      return item.value.size() == 1;
    case IPP_TAG_TEXTLANG:
    case IPP_TAG_NAMELANG:
      return LanguageText(item.value, &text);
    case IPP_TAG_EXTENSION:
      return item.value.size() >= 4;  // the type's four bytes first
    default:
      return true;
  }
}

// Walks the items after the header.
class Walker {
 public:
  explicit Walker(std::string_view response) : bytes_(response.substr(kHeaderBytes)) {}

  // The next item; false at the end of the attributes, or when the bytes are
  // malformed (broken() then).
  bool Next(Item* item) {
    std::string_view tag;
    if (!bytes_.Take(1, &tag)) return Break();
    *item = Item{};
    item->tag = static_cast<unsigned char>(tag[0]);
    if (item->tag == IPP_TAG_END) return false;
    if (item->tag == IPP_TAG_ZERO) return Break();
    if (item->delimiter()) {
      inAttribute_ = false;
      return true;
    }
    if (!bytes_.TakeCounted(&item->name) || !bytes_.TakeCounted(&item->value)) return Break();
    // An additional value belongs to the attribute before it, in its group.
    if (item->name.empty() && !inAttribute_) return Break();
    inAttribute_ = true;
    return WellFormed(*item) || Break();
  }
  bool broken() const { return broken_; }

 private:
  bool Break() {
    broken_ = true;
    return false;
  }

  Cursor bytes_;
  bool inAttribute_ = false;
  bool broken_ = false;
};

bool WellFormedResponse(std::string_view response) {
  if (response.size() < kHeaderBytes) return false;
  Walker walker(response);
  Item item;
  while (walker.Next(&item)) {
  }
  return !walker.broken();
}

// The text of a value of a text type, as libcups gives it; false for the other types.
bool TextOf(const Item& item, std::string_view* text) {
  if (item.tag == IPP_TAG_TEXTLANG || item.tag == IPP_TAG_NAMELANG)
    return LanguageText(item.value, text);
  if (item.tag < IPP_TAG_TEXT || item.tag > IPP_TAG_MIMETYPE) return false;
  *text = item.value;
  return true;
}

// The number of an integer or enum value; 0 for the other types, as libcups.
int NumberOf(const Item& item) {
  if (item.tag != IPP_TAG_INTEGER && item.tag != IPP_TAG_ENUM) return 0;
  return static_cast<int32_t>(BigEndian(item.value));
}

// Where the attributes of the printer group being read go.
struct GroupReading {
  posix::PrinterEntry* entry;
  bool named = false;
  bool schedulerDefault = false;
  bool isClass = false;
  bool badName = false;
};

void SetText(std::string* field, std::string_view text) {
  // A C string of libcups would end at a zero byte.
  field->assign(text.substr(0, text.find('\0')));
}

void ApplyAttribute(const Item& item, GroupReading* reading) {
  std::string_view text;
  bool isText = TextOf(item, &text);
  posix::PrinterEntry& entry = *reading->entry;
  if (item.name == "printer-name" && isText) {
    // Cut at a zero byte, the name would be another queue's: the group is left out.
    if (text.find('\0') != std::string_view::npos) reading->badName = true;
    entry.name.assign(text);
    reading->named = true;
  } else if (item.name == "printer-make-and-model" && isText) {
    SetText(&entry.driver, text);
  } else if (item.name == "device-uri" && isText) {
    SetText(&entry.port, text);
  } else if (item.name == "printer-is-shared" && item.tag == IPP_TAG_BOOLEAN &&
             item.value[0] != 0) {
    entry.attributes |= PRINTER_ATTRIBUTE_SHARED;
  } else if (item.name == "printer-state") {
    int state = NumberOf(item);
    if (state == kStateStopped) entry.status |= PRINTER_STATUS_PAUSED;
    if (state == kStateProcessing) entry.status |= PRINTER_STATUS_PRINTING;
  } else if (item.name == "queued-job-count") {
    int jobs = NumberOf(item);
    entry.jobs = jobs > 0 ? static_cast<uint32_t>(jobs) : 0;
  } else if (item.name == "printer-type") {
    int type = NumberOf(item);
    reading->schedulerDefault = (type & kTypeDefault) != 0;
    reading->isClass = (type & kTypeClass) != 0;
  }
}

// Empties the entry's fields, keeping the room its texts have.
void ClearEntry(posix::PrinterEntry* entry) {
  entry->name.clear();
  entry->driver.clear();
  entry->port.clear();
  entry->attributes = 0;
  entry->status = 0;
  entry->jobs = 0;
}

}  // namespace

int ResponseStatus(std::string_view response) {
  if (response.size() < kHeaderBytes) return -1;
  return static_cast<int>(BigEndian(response.substr(2, 2)));
}

bool ReadQueueResponse(std::string_view response, QueueList* list) {
  // Checked whole first, so that a broken answer leaves the list as it was.
  if (!WellFormedResponse(response)) return false;
  std::vector<posix::PrinterEntry>& queues = list->queues;
  size_t count = 0;
  list->schedulerDefault = -1;
  GroupReading reading{nullptr};
  auto finish = [&] {
    if (reading.entry == nullptr) return;
    if (reading.named && !reading.isClass && !reading.badName) {
      if (reading.schedulerDefault) list->schedulerDefault = static_cast<int>(count);
      ++count;
    }
    reading.entry = nullptr;
  };
  bool inPrinter = false;
  Walker walker(response);
  Item item;
  while (walker.Next(&item)) {
    if (item.delimiter()) {
      finish();
      inPrinter = item.tag == IPP_TAG_PRINTER;
      continue;
    }
    // An additional value has no name: only an attribute's first value counts.
    if (!inPrinter) continue;
    if (reading.entry == nullptr) {
      // Assigned into the room the entries already have: an unchanged list allocates nothing.
      if (count == queues.size()) queues.emplace_back();
      reading = GroupReading{&queues[count]};
      ClearEntry(reading.entry);
    }
    ApplyAttribute(item, &reading);
  }
  finish();
  queues.resize(count);
  return true;
}

}  // namespace plat::spool::cups
