/*
 * Holds the one alert UI binding and resets it to empty.
 */
#include "client/ui/alert_ui.h"

namespace pelorin {
namespace {
AlertUi alertUi;
}

AlertUi& GetAlertUi() {
  return alertUi;
}

void ResetAlertUi() {
  alertUi = AlertUi{};
}

}  // namespace pelorin
