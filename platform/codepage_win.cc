#include "platform/codepage.h"

#include <windows.h>

namespace plat {

bool InitLocale() {
  return true;
}

int MultiByteToUtf16(const char* text, char16_t* out, int room) {
  if (out == nullptr) room = 0;
  return MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(out), room);
}

int Utf16ToMultiByte(const char16_t* text, char* out, int room) {
  if (out == nullptr) room = 0;
  return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text), -1, out, room,
                             nullptr, nullptr);
}

}  // namespace plat
