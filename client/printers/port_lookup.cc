// The port lookup through the port information component.
#include <cstring>
#include <memory>

#include "client/printers/inventory.h"
#include "client/base/ansi_conversion.h"
#include "client/base/text_conversion.h"
#include "platform/com.h"
#include "platform/resolve.h"

namespace pelorin {
namespace {

namespace com = plat::com;

// A text the component allocated; the caller frees it.
struct TaskFreeText {
  void operator()(char16_t* text) const { com::TaskFree(text); }
};
using TaskText = std::unique_ptr<char16_t, TaskFreeText>;

// A reference to a component.
struct ReleaseObject {
  void operator()(void* object) const { com::Release(object); }
};
using ComObject = std::unique_ptr<void, ReleaseObject>;

// The thread's COM library from a successful Initialize on.
struct ComApartment {
  bool entered = !com::Failed(com::Initialize(com::kApartmentThreaded));
  ComApartment() = default;
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (entered) com::Uninitialize();
  }
};

void SetPortText(PortAddress* address, const char16_t* text) {
  size_t length = text != nullptr ? Utf16Length(text) : 0;
  // A longer text from the component is cut to the room of the record.
  if (length > 255) length = 255;
  if (length > 0) std::memcpy(address->text, text, length * sizeof(char16_t));
  address->text[length] = u'\0';
}

// The dotted address of the host, or false when it does not resolve.
bool ResolveHost(const char16_t* host, plat::net::DottedAddress* dotted) {
  std::unique_ptr<char[]> ansi = WideToAnsi(host);
  if (!ansi) return false;
  uint32_t address = plat::net::InetAddr(ansi.get());
  if (address == plat::net::kInaddrNone && !plat::net::ResolveHostIpv4(ansi.get(), &address)) {
    return false;
  }
  if (address == plat::net::kInaddrNone) return false;
  *dotted = plat::net::InetNtoa(address);
  return true;
}

void SetHostText(PortAddress* address, const char16_t* host) {
  plat::net::DottedAddress dotted;
  if (host == nullptr || !ResolveHost(host, &dotted)) {
    SetPortText(address, host);
    return;
  }
  char16_t wide[sizeof dotted.text];
  size_t i = 0;
  for (; dotted.text[i] != '\0'; ++i)
    wide[i] = static_cast<unsigned char>(dotted.text[i]);
  wide[i] = u'\0';
  SetPortText(address, wide);
}

com::HResult CallGetter(void* component, int place, TaskText* text, int32_t* number) {
  char16_t* got = nullptr;
  *number = 0;
  com::HResult result =
      com::ComMethod<com::PortTextMethod>(component, place)(component, &got, number);
  text->reset(got);
  return result;
}

// Steps after a successful classification.
bool ReadPortKind(void* component, uint32_t kind, PortAddress* address) {
  TaskText text;
  int32_t number = 0;
  if ((kind & 0x4) != 0) {
    if (!com::Failed(CallGetter(component, com::kGetNetworkHostPlace, &text, &number))) {
      address->type = kPortTypeNetwork;
      SetHostText(address, text.get());
      address->number = number;
      return true;
    }
  }
  int place;
  if ((kind & 0x2) != 0) {
    place = com::kGetNetworkAddressPlace;
    address->type = kPortTypeNetwork;
  } else if ((kind & 0x10) != 0) {
    place = com::kGetDirectPortPlace;
    address->type = kPortTypeDirect;
  } else {
    return false;
  }
  // The kind alone keeps the printer listed; a failed getter leaves an empty
  // port text and number 0.
  if (!com::Failed(CallGetter(component, place, &text, &number))) {
    SetPortText(address, text.get());
    address->number = number;
  }
  return true;
}

}  // namespace

bool LookupPortAddress(const char16_t* printerName, const char16_t* portName,
                       PortAddress* address) {
  address->text[0] = u'\0';
  address->number = 0;
  address->type = kPortTypeNetwork;
  ComApartment apartment;
  if (!apartment.entered) return false;
  void* created = nullptr;
  com::HResult result = com::CreateInstance(com::kPortInfoClass, com::kContextInprocOrLocal,
                                            com::kPortInfoInterface, &created);
  ComObject component(created);
  if (com::Failed(result) || !component) return false;
  uint32_t kind = 0;
  uint32_t other = 0;
  result = com::ComMethod<com::ClassifyPortMethod>(component.get(), com::kClassifyPortPlace)(
      component.get(), printerName, portName, &kind, &other);
  return !com::Failed(result) && ReadPortKind(component.get(), kind, address);
}

}  // namespace pelorin
