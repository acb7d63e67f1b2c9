// The port lookup through the port information component.
#include <cstring>

#include "client/printers/inventory.h"
#include "client/base/ansi_conversion.h"
#include "client/base/text_conversion.h"
#include "platform/com.h"
#include "platform/resolve.h"

namespace pelorin {
namespace {

namespace com = plat::com;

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

com::HResult CallGetter(void* component, int place, char16_t** text, int32_t* number) {
  *text = nullptr;
  *number = 0;
  return com::ComMethod<com::PortTextMethod>(component, place)(component, text, number);
}

// Steps after a successful classification; the component is released by the caller.
bool ReadPortKind(void* component, uint32_t kind, PortAddress* address) {
  char16_t* text = nullptr;
  int32_t number = 0;
  if ((kind & 0x4) != 0) {
    com::HResult result = CallGetter(component, com::kGetNetworkHostPlace, &text, &number);
    if (!com::Failed(result)) {
      address->type = kPortTypeNetwork;
      SetHostText(address, text);
      address->number = number;
      com::TaskFree(text);
      return true;
    }
    com::TaskFree(text);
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
    SetPortText(address, text);
    address->number = number;
  }
  com::TaskFree(text);
  return true;
}

}  // namespace

bool LookupPortAddress(const char16_t* printerName, const char16_t* portName,
                       PortAddress* address) {
  address->text[0] = u'\0';
  address->number = 0;
  address->type = kPortTypeNetwork;
  if (com::Failed(com::Initialize(com::kApartmentThreaded))) return false;
  bool found = false;
  void* component = nullptr;
  com::HResult result = com::CreateInstance(com::kPortInfoClass, com::kContextInprocOrLocal,
                                            com::kPortInfoInterface, &component);
  if (!com::Failed(result) && component != nullptr) {
    uint32_t kind = 0;
    uint32_t other = 0;
    result = com::ComMethod<com::ClassifyPortMethod>(component, com::kClassifyPortPlace)(
        component, printerName, portName, &kind, &other);
    if (!com::Failed(result)) found = ReadPortKind(component, kind, address);
    com::Release(component);
  }
  com::Uninitialize();
  return found;
}

}  // namespace pelorin
