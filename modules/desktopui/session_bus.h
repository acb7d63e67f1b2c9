// The connection to the user's session bus, with every call bounded so that a
// bus or a peer that does not answer never holds up the client.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "modules/desktopui/bus_ptr.h"

namespace desktopui {

inline constexpr uint32_t kCallTimeoutMs = 2000;

// The bus at the D-Bus address, connected and greeted within the call time-out;
// null with the reason in *why.
BusPtr OpenBus(const std::string& address, std::string* why);
// The bus of DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus.
BusPtr OpenSessionBus(std::string* why);
// Serves the bus on the calling thread until done() holds: 0, or -ETIMEDOUT once
// the time has run out, or the bus's failure.
int ServeUntil(sd_bus* bus, uint32_t timeoutMs, const std::function<bool()>& done);
// "name: message" of a failed call, or the error number's text.
std::string CallFailure(int result, const sd_bus_error* error);

}  // namespace desktopui
