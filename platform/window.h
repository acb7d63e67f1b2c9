// A hidden top-level window that receives the system's session and power
// messages: its class, the window, the message loop of its thread, the default
// window procedure, a message box, and a sender of messages for tests and tools.
//
// On POSIX a class registered by a process holds Unix stream sockets in the events
// directory: its own, "window." + class name + "@" + process id, and, while no other
// process of the class has it, the common one, "window." + class name (each named
// as the named event of that name would be). Each connection writes one line
// "MESSAGE WPARAM LPARAM" in decimal and reads back the window procedure's result
// as one decimal line. The message loop of the thread that made the window accepts
// the connections and hands each to the procedure, one at a time. The loop also
// hears systemd-logind on the system bus and hands its power and session notices
// to every window of the thread as Windows' messages (platform/internal/logind_posix.h).
#pragma once

#include <cstdint>

#include "platform/abi.h"

namespace plat {

using Instance = void*;
// A window: closed by DestroyTopWindow from its own thread, never by CloseHandle.
struct WindowObject;
using Window = WindowObject*;
using WindowProc = intptr_t(PLAT_STDCALL*)(Window window, uint32_t message, uintptr_t wParam,
                                           intptr_t lParam);

constexpr uint32_t kWmQueryEndSession = 0x0011;
constexpr uint32_t kWmEndSession = 0x0016;
constexpr uint32_t kWmUserChanged = 0x0054;
constexpr uint32_t kWmPowerBroadcast = 0x0218;
constexpr uint32_t kWmUser = 0x0400;

constexpr uintptr_t kPbtApmQuerySuspend = 0;
constexpr uintptr_t kPbtApmQueryStandby = 1;
constexpr uintptr_t kPbtApmQuerySuspendFailed = 2;
constexpr uintptr_t kPbtApmQueryStandbyFailed = 3;
constexpr uintptr_t kPbtApmSuspend = 4;
constexpr uintptr_t kPbtApmStandby = 5;
constexpr uintptr_t kPbtApmResumeCritical = 6;
constexpr uintptr_t kPbtApmResumeSuspend = 7;
constexpr uintptr_t kPbtApmResumeStandby = 8;
constexpr uintptr_t kPbtApmBatteryLow = 9;
constexpr uintptr_t kPbtApmPowerStatusChange = 10;
constexpr uintptr_t kPbtApmResumeAutomatic = 18;

constexpr uint32_t kMbIconError = 0x10;

// Last-error codes of this service.
constexpr uint32_t kErrorInvalidWindowHandle = 1400;
constexpr uint32_t kErrorClassAlreadyExists = 1410;
constexpr uint32_t kErrorClassDoesNotExist = 1411;
constexpr uint32_t kErrorClassHasWindows = 1412;
constexpr uint32_t kErrorTimeout = 1460;

// The program's own instance: GetModuleHandle(NULL); a fixed token on POSIX.
Instance ProgramInstance();

// RegisterClassA with CS_HREDRAW | CS_VREDRAW, the standard application icon and
// arrow cursor, the white stock brush, no menu. False when the class exists in
// this process. On POSIX the common socket is left to a live listener of another
// process (and taken over when its file goes); a socket file nobody listens on is
// replaced, any other file is left alone. A path longer than a Unix socket address
// allows is reached through the directory's descriptor (/proc/self/fd).
bool RegisterWindowClass(const char* className, WindowProc procedure, Instance instance);
// UnregisterClassA. Fails while a window of the class exists.
bool UnregisterWindowClass(const char* className, Instance instance);

// CreateWindowExA: WS_OVERLAPPEDWINDOW at CW_USEDEFAULT position and size, no
// parent or menu. Null on failure. On POSIX a class has at most one window, and
// only its thread's message loop serves it.
Window NewTopWindow(const char* className, const char* title, Instance instance);
// ShowWindow with SW_HIDE, then UpdateWindow.
void ShowWindowHidden(Window window);
// DestroyWindow, from the window's thread.
bool DestroyTopWindow(Window window);

// GetMessageA, TranslateMessage, DispatchMessageA for all windows of the calling
// thread, until the quit message (or a failing GetMessageA): gives the quit
// message's wParam (0 after a failure).
uintptr_t RunMessageLoop();
// PostQuitMessage: ends the calling thread's message loop with exitCode.
void QuitMessageLoop(int exitCode);

// DefWindowProcA. On POSIX: 1 for WM_QUERYENDSESSION, 0 for all else.
intptr_t DefaultWindowProc(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// MessageBoxA with no owner: the button chosen (1, OK), 0 on failure. On POSIX one
// line "caption: text" on standard error.
int ShowMessageBox(const char* text, const char* caption, uint32_t style);

// Sends a message to the window of the class, the way another program does
// (FindWindowA and SendMessageTimeoutA on Windows; on POSIX the common socket),
// waiting at most timeoutMs for the procedure's result. 0 on success; kErrorInvalidWindowHandle
// when there is no such window, kErrorTimeout when the answer did not come in time.
uint32_t SendWindowMessage(const char* className, uint32_t message, uintptr_t wParam,
                           intptr_t lParam, intptr_t* result, uint32_t timeoutMs);

}  // namespace plat
