#include "client/base/process_state.h"

namespace pelorin {
namespace {
ClientState clientState;
}

ClientState& State() {
  return clientState;
}

void ResetClientStateForTesting() {
  clientState = ClientState{};
}

}  // namespace pelorin
