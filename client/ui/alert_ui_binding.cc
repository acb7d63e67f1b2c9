#include "client/ui/alert_ui_binding.h"

namespace pelorin {
namespace {
// Never destroyed: the module is unloaded at program end, not after it.
AlertUi& alertUi = *new AlertUi;
}  // namespace

AlertUi& GetAlertUi() {
  return alertUi;
}

void ResetAlertUiForTesting() {
  alertUi = AlertUi{};
}

}  // namespace pelorin
