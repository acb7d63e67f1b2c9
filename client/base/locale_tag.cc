#include "client/base/locale_tag.h"

#include <cstring>

#include "client/base/allocation.h"
#include "client/base/settings.h"
#include "client/base/ansi_conversion.h"
#include "platform/com.h"
#include "platform/system_info.h"

namespace pelorin {
namespace {

namespace com = plat::com;

std::unique_ptr<char[]> MLangTag(uint32_t lcid) {
  if (com::Failed(com::Initialize(com::kMultiThreaded))) return nullptr;
  std::unique_ptr<char[]> tag;
  void* mlang = nullptr;
  com::HResult result = com::CreateInstance(com::kMultiLanguageClass, com::kContextInprocOrLocal,
                                            com::kMultiLanguageInterface, &mlang);
  if (!com::Failed(result) && mlang != nullptr) {
    char16_t* wide = nullptr;
    result = com::ComMethod<com::Rfc1766FromLcidMethod>(mlang, com::kGetRfc1766FromLcidPlace)(
        mlang, lcid, &wide);
    if (!com::Failed(result) && wide != nullptr && wide[0] != u'\0') tag = WideToAnsi(wide);
    com::FreeBstr(wide);
    com::Release(mlang);
  }
  com::Uninitialize();
  return tag;
}

}  // namespace

std::unique_ptr<char[]> LocaleTag() {
  std::unique_ptr<char[]> setting = ReadSetting(kSettingLocale);
  if (setting && std::strcmp(setting.get(), "zzzzz") != 0) return setting;
  std::unique_ptr<char[]> tag = MLangTag(plat::UserDefaultLcid());
  if (tag) return tag;
  return CopyText("en-us");
}

}  // namespace pelorin
