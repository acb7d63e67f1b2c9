#include "modules/uisupport/end_signal.h"

#include <windows.h>

namespace uisupport {

bool OpenEndSignal(EndSignal* signal) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return false;
  signal->waitable = reinterpret_cast<intptr_t>(event);
  return true;
}

void RaiseEndSignal(EndSignal* signal) {
  if (signal->waitable != 0) SetEvent(reinterpret_cast<HANDLE>(signal->waitable));
}

bool IsEndSignalRaised(const EndSignal* signal) {
  return signal->waitable != 0 &&
         WaitForSingleObject(reinterpret_cast<HANDLE>(signal->waitable), 0) == WAIT_OBJECT_0;
}

void CloseEndSignal(EndSignal* signal) {
  if (signal->waitable != 0) CloseHandle(reinterpret_cast<HANDLE>(signal->waitable));
  *signal = EndSignal{};
}

}  // namespace uisupport
