#include "platform/portinfo_component.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/com.h"
#include "platform/internal/port_classify.h"
#include "platform/internal/port_resolve.h"

namespace plat::com {
namespace {

std::atomic<uint32_t> liveObjects{0};

// ClassifyPort remembers its answer for the getter that the kind calls for.
struct PortInfoObject {
  void* const* methods;
  std::atomic<uint32_t> references;
  PortClass last;
};

PortInfoObject* Self(void* self) {
  return static_cast<PortInfoObject*>(self);
}

HResult PLAT_STDCALL QueryInterface(void* self, const Guid* iid, void** object) {
  if (object == nullptr) return kBadPointer;
  *object = nullptr;
  if (iid == nullptr) return kBadPointer;
  if (!(*iid == kUnknownInterface) && !(*iid == kPortInfoInterface)) return kNoInterface;
  Self(self)->references.fetch_add(1);
  *object = self;
  return kOk;
}

uint32_t PLAT_STDCALL AddRef(void* self) {
  return Self(self)->references.fetch_add(1) + 1;
}

uint32_t PLAT_STDCALL ReleaseObject(void* self) {
  uint32_t left = Self(self)->references.fetch_sub(1) - 1;
  if (left == 0) {
    delete Self(self);
    liveObjects.fetch_sub(1);
  }
  return left;
}

HResult PLAT_STDCALL ClassifyPort(void* self, const char16_t* /*printerName*/,
                                  const char16_t* portName, uint32_t* kind, uint32_t* other) {
  if (portName == nullptr || kind == nullptr || other == nullptr) return kBadPointer;
  PortClass found = ClassifyPortName(portName);
  if (found.kind == 0) {
    std::u16string resolved = SpoolerResolvedPortName(portName);
    if (!resolved.empty()) found = ClassifyPortName(resolved);
  }
  *kind = found.kind;
  *other = 0;
  Self(self)->last = std::move(found);
  return kOk;
}

char16_t* TaskCopy(const std::u16string& text) {
  size_t bytes = (text.size() + 1) * sizeof(char16_t);
  auto* copy = static_cast<char16_t*>(TaskAlloc(bytes));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), bytes);
  return copy;
}

// A getter answers only for the kind that the last classification reported.
HResult GiveText(void* self, uint32_t kind, char16_t** text, int32_t* number) {
  if (text == nullptr || number == nullptr) return kBadPointer;
  *text = nullptr;
  *number = 0;
  const PortClass& last = Self(self)->last;
  if (last.kind != kind) return kUnexpected;
  *text = TaskCopy(last.text);
  if (*text == nullptr) return kOutOfMemory;
  *number = last.number;
  return kOk;
}

HResult PLAT_STDCALL GetNetworkAddress(void* self, char16_t** text, int32_t* number) {
  return GiveText(self, kPortKindIpAddress, text, number);
}

HResult PLAT_STDCALL GetNetworkHost(void* self, char16_t** text, int32_t* number) {
  return GiveText(self, kPortKindNetworkHost, text, number);
}

HResult PLAT_STDCALL GetDirectPort(void* self, char16_t** text, int32_t* number) {
  return GiveText(self, kPortKindDirect, text, number);
}

// The places nobody calls. Their arguments are not ours to know, so the stub
// takes only the object; a caller must not rely on them.
HResult PLAT_STDCALL NotImplemented(void* /*self*/) {
  return kNotImplemented;
}

void* const kMethods[] = {
    reinterpret_cast<void*>(&QueryInterface),    reinterpret_cast<void*>(&AddRef),
    reinterpret_cast<void*>(&ReleaseObject),     reinterpret_cast<void*>(&ClassifyPort),
    reinterpret_cast<void*>(&NotImplemented),    reinterpret_cast<void*>(&NotImplemented),
    reinterpret_cast<void*>(&GetNetworkAddress), reinterpret_cast<void*>(&GetNetworkHost),
    reinterpret_cast<void*>(&NotImplemented),    reinterpret_cast<void*>(&NotImplemented),
    reinterpret_cast<void*>(&NotImplemented),    reinterpret_cast<void*>(&NotImplemented),
    reinterpret_cast<void*>(&NotImplemented),    reinterpret_cast<void*>(&GetDirectPort),
};
static_assert(sizeof(kMethods) / sizeof(kMethods[0]) == kGetDirectPortPlace + 1);

}  // namespace

void* NewPortInfoObject() {
  auto* object = new (std::nothrow) PortInfoObject{kMethods, {1}, {}};
  if (object != nullptr) liveObjects.fetch_add(1);
  return object;
}

uint32_t LivePortInfoObjects() {
  return liveObjects.load();
}

}  // namespace plat::com
