#include "platform/window.h"

#include "platform/internal/handle_win.h"

namespace plat {

Instance ProgramInstance() {
  return ::GetModuleHandleA(nullptr);
}

bool RegisterWindowClass(const char* className, WindowProc procedure, Instance instance) {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  // Same arguments, same stdcall convention: only the integer spellings differ.
  wc.lpfnWndProc = reinterpret_cast<WNDPROC>(reinterpret_cast<void*>(procedure));
  wc.hInstance = static_cast<HINSTANCE>(instance);
  wc.hIcon = ::LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = className;
  return ::RegisterClassA(&wc) != 0;
}

bool UnregisterWindowClass(const char* className, Instance instance) {
  return ::UnregisterClassA(className, static_cast<HINSTANCE>(instance)) != 0;
}

Window NewTopWindow(const char* className, const char* title, Instance instance) {
  HWND window = ::CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  static_cast<HINSTANCE>(instance), nullptr);
  return win::FromSystem<Window>(window);
}

void ShowWindowHidden(Window window) {
  ::ShowWindow(win::ToSystem<HWND>(window), SW_HIDE);
  ::UpdateWindow(win::ToSystem<HWND>(window));
}

bool DestroyTopWindow(Window window) {
  return ::DestroyWindow(win::ToSystem<HWND>(window)) != 0;
}

uintptr_t RunMessageLoop() {
  MSG msg{};
  BOOL got;
  // GetMessageA gives -1 on failure; going on would spin.
  while ((got = ::GetMessageA(&msg, nullptr, 0, 0)) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return got == 0 ? msg.wParam : 0;
}

void QuitMessageLoop(int exitCode) {
  ::PostQuitMessage(exitCode);
}

intptr_t DefaultWindowProc(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return ::DefWindowProcA(win::ToSystem<HWND>(window), message, wParam, lParam);
}

int ShowMessageBox(const char* text, const char* caption, uint32_t style) {
  return ::MessageBoxA(nullptr, text, caption, style);
}

uint32_t SendWindowMessage(const char* className, uint32_t message, uintptr_t wParam,
                           intptr_t lParam, intptr_t* result, uint32_t timeoutMs) {
  HWND window = ::FindWindowA(className, nullptr);
  if (window == nullptr) return kErrorInvalidWindowHandle;
  DWORD_PTR answer = 0;
  if (::SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, timeoutMs, &answer) ==
      0) {
    DWORD error = ::GetLastError();
    return error == 0 || error == ERROR_TIMEOUT ? kErrorTimeout : error;
  }
  if (result != nullptr) *result = static_cast<intptr_t>(answer);
  return 0;
}

}  // namespace plat
