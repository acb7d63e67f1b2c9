/*
 * Loads the alert UI module named in the settings, binds its entry points and takes it down again.
 * LoadAlertUi keeps the module only if plInit, plStartupDialog and plShutdown are found;
 * SetUiHandle records the initialised UI, and ShutdownAlertUi, UnloadAlertUi or AlertUiEnded end
 * it. They share the binding from GetAlertUi and uiSettings, where the user's choice is held and
 * from which it is written back.
 */
#include "client/ui/alert_ui_loader.h"

#include <memory>
#include <string>

#include "client/base/log.h"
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

// Runs again whenever the module may have changed: with none loaded the pointers become null, so
// they do not outlive it.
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

// The module of that name; why it cannot be loaded is said once per name.
plat::Module LoadNamedModule(const char* name) {
  plat::Module module = plat::LoadModule(name);
  if (module == nullptr) {
    std::string why = plat::ModuleLoadErrorText();
    LineOnce(std::string("module ") + name, plat::log::kEvents,
             "alert UI module %s cannot be loaded: %s; alerts are not shown", name, why.c_str());
  }
  return module;
}

// Expects at least one of the three to be missing and names only the first.
void SayMissingEntryPoints(const char* name) {
  const AlertUi& ui = GetAlertUi();
  const char* missing = ui.plInit == nullptr            ? "plInit"
                        : ui.plStartupDialog == nullptr ? "plStartupDialog"
                                                        : "plShutdown";
  LineOnce(std::string("entry ") + name, plat::log::kEvents,
           "alert UI module %s has no entry point %s; alerts are not shown", name, missing);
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
  // The same value is left alone if its waitable exists; otherwise it is wrapped again.
  if (value == ui.uiHandle && (value == 0 || ui.uiWaitable)) return;
  ClearUiHandle();
  ui.uiHandle = value;
  if (value != 0) ui.uiWaitable.reset(plat::WrapModuleHandle(value));
}

void LoadAlertUi() {
  ReadSetting(kSettingExitwUi, &uiSettings.exitwUi);
  ReadSetting(kSettingUiEnabled, &uiSettings.uiEnabled);
  const ClientState& state = State();
  // Alerts are off, and an automatic start that replaced no client offers no start-up dialog, so
  // the module is not needed.
  if (uiSettings.uiEnabled == 0 && !state.replacedInstance && state.startedAuto) {
    UnloadAlertUi();
    return;
  }
  AlertUi& ui = GetAlertUi();
  ClearUiHandle();
  std::unique_ptr<char[]> name;
  if (!ui.module) {
    name = ReadSetting(kSettingUiModuleName);
    if (name) ui.module.reset(LoadNamedModule(name.get()));
  }
  ResolveAlertUi();
  if (ui.plInit == nullptr || ui.plStartupDialog == nullptr || ui.plShutdown == nullptr) {
    if (ui.module && name) SayMissingEntryPoints(name.get());
    UnloadAlertUi();
  }
}

void ShutdownAlertUi() {
  AlertUi& ui = GetAlertUi();
  // plShutdown runs only while a UI is initialised; its answer is not used here, unlike in
  // AlertUiEnded.
  if (ui.uiHandle != 0 && ui.plShutdown != nullptr) ui.plShutdown();
  ClearUiHandle();
}

void UnloadAlertUi() {
  AlertUi& ui = GetAlertUi();
  // Has to come before the module goes, since plShutdown is code inside it.
  ShutdownAlertUi();
  ui.module.reset();
  ResolveAlertUi();
}

void ApplyUiChoice(int choice) {
  // Values other than 0 and 1 are no choice, and an unchanged one is not written.
  if (choice != 0 && choice != 1) return;
  if (static_cast<uint32_t>(choice) == uiSettings.uiEnabled) return;
  uiSettings.uiEnabled = static_cast<uint32_t>(choice);
  WriteSetting(kSettingUiEnabled, &uiSettings.uiEnabled);
}

void AlertUiEnded() {
  AlertUi& ui = GetAlertUi();
  if (ui.plShutdown != nullptr) ApplyUiChoice(ui.plShutdown());
  // Cleared before UnloadAlertUi, whose ShutdownAlertUi would otherwise call plShutdown a second
  // time.
  ClearUiHandle();
  if (uiSettings.uiEnabled == 0) UnloadAlertUi();
  if (uiSettings.exitwUi != 0) State().stopRequested = 1;
}

}  // namespace pelorin
