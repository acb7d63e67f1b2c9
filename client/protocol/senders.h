// Outgoing messages of the client.
#pragma once

#include "platform/net.h"

namespace pelorin {

// GET ICON for the driver's icon: 0 when sent, else the sender's code.
int SendGetIcon(plat::net::Socket socket, const char16_t* driverName);

}  // namespace pelorin
