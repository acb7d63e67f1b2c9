// In-process server of the port information component: the class factory, the
// unload check and self-registration below HKEY_CLASSES_ROOT\CLSID. The object
// itself is the system layer's, so Windows and POSIX classify ports alike.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <atomic>
#include <cwchar>

#include "platform/com.h"
#include "platform/portinfo_component.h"

namespace {

constexpr wchar_t kClassKey[] = L"CLSID\\{5A5AA0AA-1DEB-4683-96B0-B43301E83971}";
constexpr wchar_t kServerKey[] = L"CLSID\\{5A5AA0AA-1DEB-4683-96B0-B43301E83971}\\InprocServer32";

HMODULE module = nullptr;
std::atomic<long> serverLocks{0};

const plat::com::Guid& Ours(REFIID iid) {
  return *reinterpret_cast<const plat::com::Guid*>(&iid);
}

// The factory is one static object; its references do not keep the server loaded.
// Its method table is laid out by hand, as the component's is.
struct Factory {
  void* const* methods;
};

HRESULT PLAT_STDCALL FactoryQueryInterface(void* self, const plat::com::Guid* iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid == nullptr) return E_POINTER;
  if (!(*iid == plat::com::kUnknownInterface) && !(*iid == plat::com::kClassFactoryInterface))
    return E_NOINTERFACE;
  *object = self;
  return S_OK;
}

ULONG PLAT_STDCALL FactoryAddRef(void*) {
  return 2;
}

ULONG PLAT_STDCALL FactoryRelease(void*) {
  return 1;
}

HRESULT PLAT_STDCALL FactoryCreateInstance(void*, void* outer, const plat::com::Guid* iid,
                                           void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  void* instance = plat::com::NewPortInfoObject();
  if (instance == nullptr) return E_OUTOFMEMORY;
  HRESULT result = plat::com::ComMethod<plat::com::QueryInterfaceMethod>(
      instance, plat::com::kQueryInterfacePlace)(instance, iid, object);
  plat::com::Release(instance);
  return result;
}

HRESULT PLAT_STDCALL FactoryLockServer(void*, BOOL lock) {
  if (lock)
    serverLocks.fetch_add(1);
  else
    serverLocks.fetch_sub(1);
  return S_OK;
}

void* const kFactoryMethods[] = {
    reinterpret_cast<void*>(&FactoryQueryInterface), reinterpret_cast<void*>(&FactoryAddRef),
    reinterpret_cast<void*>(&FactoryRelease), reinterpret_cast<void*>(&FactoryCreateInstance),
    reinterpret_cast<void*>(&FactoryLockServer)};
Factory factory = {kFactoryMethods};

LONG SetText(HKEY key, const wchar_t* name, const wchar_t* value) {
  DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(Ours(classId) == plat::com::kPortInfoClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return FactoryQueryInterface(&factory, &Ours(iid), object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return plat::com::LivePortInfoObjects() == 0 && serverLocks.load() == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return SELFREG_E_CLASS;
  HKEY key;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, kServerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return SELFREG_E_CLASS;
  LONG status = SetText(key, nullptr, path);
  if (status == ERROR_SUCCESS) status = SetText(key, L"ThreadingModel", L"Apartment");
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
