// Loading and unloading of the alert UI module, and what the client does when the
// alert UI has ended.
#pragma once

#include <cstdint>

namespace pelorin {

// The user's choice whether alerts are shown, held in memory (starts as 1), and
// the ExitwUI setting, both read when the module is loaded.
struct AlertUiSettings {
  uint32_t uiEnabled = 1;
  uint32_t exitwUi = 0;
};
AlertUiSettings& UiSettings();

void LoadAlertUi();
void UnloadAlertUi();
void ShutdownAlertUi();
// Stores what plInit gave as uiHandle, with its waitable form.
void SetUiHandle(intptr_t value);
// Sets UIEnabled in memory and in the registry when the choice differs.
void ApplyUiChoice(int choice);
// The alert UI's handle was set: the UI has ended.
void AlertUiEnded();

}  // namespace pelorin
