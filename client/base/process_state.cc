#include "client/base/process_state.h"

namespace pelorin {
namespace {
ClientState clientState;
}

ClientState& State() {
  return clientState;
}

void ResetClientState() {
  clientState = ClientState{};
}

}  // namespace pelorin
