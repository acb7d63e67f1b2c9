/*
 * Fulfils the shared interface by ignoring the event and reporting success.
 */
#include "platform/stop_signals.h"

namespace plat {

bool SetEventOnStopSignals(Event) {
  return true;
}

}  // namespace plat
