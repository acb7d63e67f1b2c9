// MLang's stand-in: only GetRfc1766FromLcid does anything. The user's default
// locale identifier gives the tag of the locale environment (so a locale outside
// the identifier table still gives its own tag); any other identifier gives the
// table's tag; no tag is a failure, on which the caller falls back to its default.
#include <atomic>
#include <new>
#include <string>

#include "platform/com.h"
#include "platform/internal/com_posix.h"
#include "platform/internal/locale_tag.h"
#include "platform/internal/system_info_posix.h"
#include "platform/system_info.h"

namespace plat::com {
namespace {

struct MultiLanguageObject {
  void* const* methods;
  std::atomic<uint32_t> references;
};

MultiLanguageObject* Self(void* self) {
  return static_cast<MultiLanguageObject*>(self);
}

HResult QueryInterface(void* self, const Guid* iid, void** object) {
  if (object == nullptr) return kBadPointer;
  *object = nullptr;
  if (iid == nullptr) return kBadPointer;
  if (!(*iid == kUnknownInterface) && !(*iid == kMultiLanguageInterface)) return kNoInterface;
  Self(self)->references.fetch_add(1);
  *object = self;
  return kOk;
}

uint32_t AddRef(void* self) {
  return Self(self)->references.fetch_add(1) + 1;
}

uint32_t ReleaseObject(void* self) {
  uint32_t left = Self(self)->references.fetch_sub(1) - 1;
  if (left == 0) delete Self(self);
  return left;
}

std::string TagOf(uint32_t lcid) {
  if (lcid == UserDefaultLcid()) return UserLocaleTag();
  return std::string(Rfc1766TagFromLcid(lcid));
}

HResult GetRfc1766FromLcid(void* /*self*/, uint32_t lcid, char16_t** tag) {
  if (tag == nullptr) return kBadPointer;
  *tag = nullptr;
  std::string found = TagOf(lcid);
  if (found.empty()) return kFail;
  // Tags are ASCII letters, digits and '-'.
  std::u16string wide(found.begin(), found.end());
  *tag = AllocBstr(wide);
  return *tag != nullptr ? kOk : kOutOfMemory;
}

HResult NotImplemented(void* /*self*/) {
  return kNotImplemented;
}

// 3 GetNumberOfCodePageInfo to 12 ConvertStringReset are not offered.
void* const kMethods[] = {
    reinterpret_cast<void*>(&QueryInterface), reinterpret_cast<void*>(&AddRef),
    reinterpret_cast<void*>(&ReleaseObject),  reinterpret_cast<void*>(&NotImplemented),
    reinterpret_cast<void*>(&NotImplemented), reinterpret_cast<void*>(&NotImplemented),
    reinterpret_cast<void*>(&NotImplemented), reinterpret_cast<void*>(&NotImplemented),
    reinterpret_cast<void*>(&NotImplemented), reinterpret_cast<void*>(&NotImplemented),
    reinterpret_cast<void*>(&NotImplemented), reinterpret_cast<void*>(&NotImplemented),
    reinterpret_cast<void*>(&NotImplemented), reinterpret_cast<void*>(&GetRfc1766FromLcid),
};
static_assert(sizeof(kMethods) / sizeof(kMethods[0]) == kGetRfc1766FromLcidPlace + 1);

}  // namespace

void* NewMultiLanguageObject() {
  return new (std::nothrow) MultiLanguageObject{kMethods, {1}};
}

}  // namespace plat::com
