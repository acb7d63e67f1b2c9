#include "platform/registry.h"

#include "platform/internal/handle_win.h"

namespace plat::reg {

// Windows's per-user store below SOFTWARE is seen only by that user's own
// unelevated programs, never by an administrator's or a service's: nothing to
// turn off here.
void UseMachineRegistryOnly() {}

int32_t OpenKey(const char* path, Key* key) {
  HKEY opened = nullptr;
  LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &opened);
  *key = result == ERROR_SUCCESS ? win::FromSystem<Key>(opened) : nullptr;
  return result;
}

int32_t CreateKey(const char* path, Key* key) {
  HKEY created = nullptr;
  LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                &created, nullptr);
  *key = result == ERROR_SUCCESS ? win::FromSystem<Key>(created) : nullptr;
  return result;
}

int32_t CloseKey(Key key) {
  return RegCloseKey(win::ToSystem<HKEY>(key));
}

int32_t QueryValue(Key key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size) {
  DWORD t = 0;
  DWORD n = size != nullptr ? *size : 0;
  LONG result = RegQueryValueExA(win::ToSystem<HKEY>(key), name, nullptr, type ? &t : nullptr, data,
                                 size ? &n : nullptr);
  if (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
    if (type != nullptr) *type = t;
    if (size != nullptr) *size = n;
  }
  return result;
}

int32_t SetValue(Key key, const char* name, uint32_t type, const uint8_t* data, uint32_t size) {
  return RegSetValueExA(win::ToSystem<HKEY>(key), name, 0, type, data, size);
}

int32_t DeleteValue(Key key, const char* name) {
  return RegDeleteValueA(win::ToSystem<HKEY>(key), name);
}

std::string StoreName() {
  return "the registry";
}

std::string StoreProblem() {
  return "";
}

}  // namespace plat::reg
