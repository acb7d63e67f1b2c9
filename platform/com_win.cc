#include "platform/com.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

namespace plat::com {

static_assert(sizeof(Guid) == sizeof(GUID));
static_assert(sizeof(char16_t) == sizeof(OLECHAR));

namespace {

const GUID& Native(const Guid& guid) {
  return *reinterpret_cast<const GUID*>(&guid);
}

}  // namespace

HResult Initialize(uint32_t model) {
  return CoInitializeEx(nullptr, model);
}

void Uninitialize() {
  CoUninitialize();
}

HResult CreateInstance(const Guid& classId, uint32_t context, const Guid& interfaceId,
                       void** object) {
  if (object == nullptr) return kBadPointer;
  *object = nullptr;
  return CoCreateInstance(Native(classId), nullptr, context, Native(interfaceId), object);
}

uint32_t Release(void* object) {
  if (object == nullptr) return 0;
  return ComMethod<RefMethod>(object, kReleasePlace)(object);
}

void* TaskAlloc(size_t bytes) {
  return CoTaskMemAlloc(bytes);
}

void TaskFree(void* block) {
  CoTaskMemFree(block);
}

void FreeBstr(char16_t* text) {
  SysFreeString(reinterpret_cast<BSTR>(text));
}

}  // namespace plat::com
