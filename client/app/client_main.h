// The client program as a whole, below the platform's entry.
#pragma once

#include "platform/entry/entry.h"

namespace pelorin {

// Command line, single-instance exchange, the retry loop and the release at its
// end. Gives the exit code.
int ClientMain(plat::Instance instance, const char* commandLine);

}  // namespace pelorin
