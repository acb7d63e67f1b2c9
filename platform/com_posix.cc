#include "platform/com.h"

#include <cstdlib>
#include <cstring>

#include "platform/internal/com_posix.h"
#include "platform/portinfo_component.h"

namespace plat::com {
namespace {

// Initialisation is per thread, as on Windows: a count and the model it took.
struct ThreadState {
  int initCount = 0;
  bool apartment = false;
};

thread_local ThreadState thread;

struct BuiltInClass {
  const Guid* classId;
  void* (*create)();
};

constexpr BuiltInClass kClasses[] = {
    {&kPortInfoClass, &NewPortInfoObject},
    {&kMultiLanguageClass, &NewMultiLanguageObject},
};

}  // namespace

HResult Initialize(uint32_t model) {
  bool apartment = (model & kApartmentThreaded) != 0;
  if (thread.initCount == 0) {
    thread.apartment = apartment;
    thread.initCount = 1;
    return kOk;
  }
  if (thread.apartment != apartment) return kChangedMode;
  ++thread.initCount;
  return kFalse;
}

void Uninitialize() {
  if (thread.initCount > 0) --thread.initCount;
}

HResult CreateInstance(const Guid& classId, uint32_t context, const Guid& interfaceId,
                       void** object) {
  if (object == nullptr) return kBadPointer;
  *object = nullptr;
  if (thread.initCount == 0) return kNotInitialized;
  // Every built-in class is an in-process server.
  if ((context & kContextInprocOrLocal) == 0) return kClassNotRegistered;
  for (const BuiltInClass& entry : kClasses) {
    if (!(*entry.classId == classId)) continue;
    void* instance = entry.create();
    if (instance == nullptr) return kOutOfMemory;
    HResult result = ComMethod<QueryInterfaceMethod>(instance, kQueryInterfacePlace)(
        instance, &interfaceId, object);
    Release(instance);
    return result;
  }
  return kClassNotRegistered;
}

uint32_t Release(void* object) {
  if (object == nullptr) return 0;
  return ComMethod<RefMethod>(object, kReleasePlace)(object);
}

void* TaskAlloc(size_t bytes) {
  return std::malloc(bytes);
}

void TaskFree(void* block) {
  std::free(block);
}

char16_t* AllocBstr(std::u16string_view text) {
  uint32_t bytes = static_cast<uint32_t>(text.size() * sizeof(char16_t));
  auto* block = static_cast<char*>(TaskAlloc(sizeof(uint32_t) + bytes + sizeof(char16_t)));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &bytes, sizeof(bytes));
  auto* units = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
  std::memcpy(units, text.data(), bytes);
  units[text.size()] = u'\0';
  return units;
}

void FreeBstr(char16_t* text) {
  if (text != nullptr) TaskFree(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

}  // namespace plat::com
