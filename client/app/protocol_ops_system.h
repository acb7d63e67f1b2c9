// The protocol's operations over the socket layer, the event loop, the settings
// and the senders.
#pragma once

#include "client/protocol/protocol_ops.h"

namespace pelorin {

ProtocolOps SystemProtocolOps();
// Installs SystemProtocolOps() as the protocol's operations.
void InstallSystemProtocolOps();

}  // namespace pelorin
