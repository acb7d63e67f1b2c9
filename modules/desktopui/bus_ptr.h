// The module's names for the sd-bus owners of the system layer.
#pragma once

#include "platform/bus_owners_posix.h"

namespace desktopui {

using plat::bus::BusError;
using plat::bus::BusPtr;
using plat::bus::EventPtr;
using plat::bus::EventSourcePtr;
using plat::bus::MessagePtr;
using plat::bus::Out;
using plat::bus::SlotPtr;

}  // namespace desktopui
