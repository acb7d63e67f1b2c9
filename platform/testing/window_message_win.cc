#include "platform/testing/window_message.h"

#include <windows.h>

#include "platform/clock.h"

namespace plat::testing {

bool SendWindowMessage(const std::string& className, uint32_t message, uintptr_t wParam,
                       intptr_t lParam, intptr_t* result, uint32_t timeoutMs) {
  HWND window = FindWindowA(className.c_str(), nullptr);
  if (window == nullptr) return false;
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, timeoutMs, &answer) == 0) {
    return false;
  }
  *result = static_cast<intptr_t>(answer);
  return true;
}

bool WaitForWindow(const std::string& className, uint32_t timeoutMs) {
  uint64_t start = plat::GetTickCount();
  while (FindWindowA(className.c_str(), nullptr) == nullptr) {
    if (plat::GetTickCount() - start >= timeoutMs) return false;
    plat::Sleep(20);
  }
  return true;
}

}  // namespace plat::testing
