// COM-style components: per-thread initialisation, creating an instance by class
// and interface identifier, the task allocator, text release and reference release.
// Results are HRESULTs: 0 success, 1 "already initialised", negative failure.
//
// On Windows these are ole32 and oleaut32. On POSIX the class identifiers below
// resolve to built-in stand-ins: the port information component (classifying the
// spooler's port names) and MLang (the RFC 1766 tag of the user's locale, from
// LC_ALL, LC_MESSAGES, LANG). A POSIX text of the BSTR kind is allocated, as on
// Windows, with a 32-bit byte length before its first unit; FreeBstr releases it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/abi.h"

namespace plat::com {

using HResult = int32_t;

constexpr HResult kOk = 0;
constexpr HResult kFalse = 1;
constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001);
constexpr HResult kNoInterface = static_cast<HResult>(0x80004002);
constexpr HResult kBadPointer = static_cast<HResult>(0x80004003);
constexpr HResult kFail = static_cast<HResult>(0x80004005);
constexpr HResult kUnexpected = static_cast<HResult>(0x8000FFFF);
constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000E);
constexpr HResult kInvalidArgument = static_cast<HResult>(0x80070057);
constexpr HResult kNoAggregation = static_cast<HResult>(0x80040110);
constexpr HResult kClassNotRegistered = static_cast<HResult>(0x80040154);
constexpr HResult kNotInitialized = static_cast<HResult>(0x800401F0);
constexpr HResult kChangedMode = static_cast<HResult>(0x80010106);

inline bool Failed(HResult result) {
  return result < 0;
}

// Threading models of Initialize.
constexpr uint32_t kApartmentThreaded = 0x2;
constexpr uint32_t kMultiThreaded = 0x0;

// In-process server, in-process handler and local server.
constexpr uint32_t kContextInprocOrLocal = 7;

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

inline bool operator==(const Guid& a, const Guid& b) {
  if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.data4[i] != b.data4[i]) return false;
  }
  return true;
}

// {00000000-0000-0000-C000-000000000046}
inline constexpr Guid kUnknownInterface = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000001-0000-0000-C000-000000000046}
inline constexpr Guid kClassFactoryInterface = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The port information component. Method places after the three standard ones:
// 3 ClassifyPort(this, const char16_t* printerName, const char16_t* portName,
//                uint32_t* kind, uint32_t* other)
// 6 GetNetworkAddress, 7 GetNetworkHost, 13 GetDirectPort
//   (this, char16_t** text, int32_t* number); the text is the caller's, freed
//   with TaskFree.
inline constexpr Guid kPortInfoClass = {
    0x5A5AA0AA, 0x1DEB, 0x4683, {0x96, 0xB0, 0xB4, 0x33, 0x01, 0xE8, 0x39, 0x71}};
inline constexpr Guid kPortInfoInterface = {
    0x454CB2AB, 0x0024, 0x4434, {0xA5, 0xC0, 0x0D, 0xF0, 0xFB, 0x3C, 0x3E, 0x74}};
constexpr int kClassifyPortPlace = 3;
constexpr int kGetNetworkAddressPlace = 6;
constexpr int kGetNetworkHostPlace = 7;
constexpr int kGetDirectPortPlace = 13;

// MLang. Place 13 GetRfc1766FromLcid(this, uint32_t lcid, char16_t** tag); the tag
// is a BSTR, freed with FreeBstr.
inline constexpr Guid kMultiLanguageClass = {
    0x275C23E2, 0x3747, 0x11D0, {0x9F, 0xEA, 0x00, 0xAA, 0x00, 0x3F, 0x86, 0x46}};
inline constexpr Guid kMultiLanguageInterface = {
    0x275C23E1, 0x3747, 0x11D0, {0x9F, 0xEA, 0x00, 0xAA, 0x00, 0x3F, 0x86, 0x46}};
constexpr int kGetRfc1766FromLcidPlace = 13;

constexpr int kQueryInterfacePlace = 0;
constexpr int kAddRefPlace = 1;
constexpr int kReleasePlace = 2;

using ClassifyPortMethod = HResult(PLAT_STDCALL*)(void* self, const char16_t* printerName,
                                                  const char16_t* portName, uint32_t* kind,
                                                  uint32_t* other);
using PortTextMethod = HResult(PLAT_STDCALL*)(void* self, char16_t** text, int32_t* number);
using Rfc1766FromLcidMethod = HResult(PLAT_STDCALL*)(void* self, uint32_t lcid, char16_t** tag);
using QueryInterfaceMethod = HResult(PLAT_STDCALL*)(void* self, const Guid* iid, void** object);
using RefMethod = uint32_t(PLAT_STDCALL*)(void* self);

// The method at a place of an object's method table.
template <class Fn>
Fn ComMethod(void* object, int place) {
  return reinterpret_cast<Fn>((*static_cast<void* const* const*>(object))[place]);
}

// CoInitializeEx on the calling thread: kOk, kFalse when already initialised in
// that model, kChangedMode when initialised in the other one.
HResult Initialize(uint32_t model);
// CoUninitialize: undoes one successful Initialize (kOk or kFalse) of the thread.
void Uninitialize();
// CoCreateInstance without an outer object. On failure *object is null.
HResult CreateInstance(const Guid& classId, uint32_t context, const Guid& interfaceId,
                       void** object);
// IUnknown::Release (method place 2); gives the remaining count. Null gives 0.
uint32_t Release(void* object);

// CoTaskMemAlloc and CoTaskMemFree; TaskFree of null does nothing.
void* TaskAlloc(size_t bytes);
void TaskFree(void* block);
// SysFreeString; null does nothing.
void FreeBstr(char16_t* text);

}  // namespace plat::com
