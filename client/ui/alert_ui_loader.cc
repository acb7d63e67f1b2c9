#include "client/ui/alert_ui_loader.h"

#include <memory>

#include "client/base/process_state.h"
#include "client/base/settings.h"
#include "client/ui/alert_ui_binding.h"
#include "platform/dynlib.h"
#include "platform/module_handle.h"

namespace pelorin {
namespace {

AlertUiSettings uiSettings;

template <class Fn>
void Resolve(Fn* place, plat::Module module, const char* name) {
  *place = module != nullptr ? reinterpret_cast<Fn>(plat::ModuleSymbol(module, name)) : nullptr;
}

void ResolveAlertUi() {
  AlertUi& ui = GetAlertUi();
  Resolve(&ui.plInit, ui.module.get(), "plInit");
  Resolve(&ui.plShutdown, ui.module.get(), "plShutdown");
  Resolve(&ui.plStartupDialog, ui.module.get(), "plStartupDialog");
  Resolve(&ui.plShow, ui.module.get(), "plShow");
  Resolve(&ui.plRetract, ui.module.get(), "plRetract");
  Resolve(&ui.plChangeSysTrayIcon, ui.module.get(), "plChangeSysTrayIcon");
  Resolve(&ui.plSetMaxAlerts, ui.module.get(), "plSetMaxAlerts");
}

void ClearUiHandle() {
  AlertUi& ui = GetAlertUi();
  ui.uiWaitable.reset();
  ui.uiHandle = 0;
}

}  // namespace

AlertUiSettings& UiSettings() {
  return uiSettings;
}

void SetUiHandle(intptr_t value) {
  if (!plat::IsModuleHandleValue(value)) value = 0;
  AlertUi& ui = GetAlertUi();
  if (value == ui.uiHandle && (value == 0 || ui.uiWaitable)) return;
  ClearUiHandle();
  ui.uiHandle = value;
  if (value != 0) ui.uiWaitable.reset(plat::WrapModuleHandle(value));
}

void LoadAlertUi() {
  ReadSetting(kSettingExitwUi, &uiSettings.exitwUi);
  ReadSetting(kSettingUiEnabled, &uiSettings.uiEnabled);
  const ClientState& state = State();
  if (uiSettings.uiEnabled == 0 && !state.replacedInstance && state.startedAuto) {
    UnloadAlertUi();
    return;
  }
  AlertUi& ui = GetAlertUi();
  ClearUiHandle();
  if (!ui.module) {
    std::unique_ptr<char[]> name = ReadSetting(kSettingUiModuleName);
    if (name) ui.module.reset(plat::LoadModule(name.get()));
  }
  ResolveAlertUi();
  if (ui.plInit == nullptr || ui.plStartupDialog == nullptr || ui.plShutdown == nullptr) {
    UnloadAlertUi();
  }
}

void ShutdownAlertUi() {
  AlertUi& ui = GetAlertUi();
  if (ui.uiHandle != 0 && ui.plShutdown != nullptr) ui.plShutdown();
  ClearUiHandle();
}

void UnloadAlertUi() {
  AlertUi& ui = GetAlertUi();
  ShutdownAlertUi();
  ui.module.reset();
  ResolveAlertUi();
}

void ApplyUiChoice(int choice) {
  if (choice != 0 && choice != 1) return;
  if (static_cast<uint32_t>(choice) == uiSettings.uiEnabled) return;
  uiSettings.uiEnabled = static_cast<uint32_t>(choice);
  WriteSetting(kSettingUiEnabled, &uiSettings.uiEnabled);
}

void AlertUiEnded() {
  AlertUi& ui = GetAlertUi();
  if (ui.plShutdown != nullptr) ApplyUiChoice(ui.plShutdown());
  ClearUiHandle();
  if (uiSettings.uiEnabled == 0) UnloadAlertUi();
  if (uiSettings.exitwUi != 0) State().stopRequested = 1;
}

}  // namespace pelorin
