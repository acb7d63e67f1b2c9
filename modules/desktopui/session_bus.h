// The connection to the user's session bus, with every call bounded so that a
// bus or a peer that does not answer never holds up the client.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>

namespace desktopui {

inline constexpr uint64_t kCallTimeoutUsec = 2 * 1000 * 1000;

// The bus at the D-Bus address, connected and greeted within the call time-out;
// null with the reason in *why.
sd_bus* OpenBus(const std::string& address, std::string* why);
// The bus of DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus.
sd_bus* OpenSessionBus(std::string* why);
// Flushes what is queued and closes.
void CloseSessionBus(sd_bus* bus);

// "name: message" of a failed call, or the error number's text.
std::string CallFailure(int result, const sd_bus_error* error);

}  // namespace desktopui
