#include <windows.h>

#include "platform/entry/entry.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  return ProgramMain(instance, commandLine != nullptr ? commandLine : "");
}
