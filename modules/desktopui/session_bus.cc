/*
 * Finds and opens the session bus and drives it without an event loop. OpenSessionBus picks the
 * address, OpenBus starts the connection, and ServeUntil processes messages until a condition
 * holds or the time is up; OpenBus uses it to wait for the greeting.
 */
#include "modules/desktopui/session_bus.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"

namespace desktopui {
namespace {

std::string SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute directory counts: /run/user/1000 gives unix:path=/run/user/1000/bus.
  if (runtime != nullptr && *runtime == '/') return std::string("unix:path=") + runtime + "/bus";
  return "";
}

}  // namespace

BusPtr OpenSessionBus(std::string* why) {
  std::string address = SessionBusAddress();
  if (address.empty()) {
    *why = "neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set";
    return nullptr;
  }
  return OpenBus(address, why);
}

BusPtr OpenBus(const std::string& address, std::string* why) {
  BusPtr owner;
  int r = sd_bus_new(Out(owner));
  sd_bus* bus = owner.get();
  // sd-bus counts in microseconds, so 2000 ms becomes 2000000.
  if (r >= 0) r = sd_bus_set_method_call_timeout(bus, uint64_t{kCallTimeoutMs} * 1000);
  if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
  if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
  if (r >= 0) r = sd_bus_start(bus);
  // Greeted: the bus has answered the connection's Hello.
  if (r >= 0) r = ServeUntil(bus, kCallTimeoutMs, [bus] { return sd_bus_is_ready(bus) > 0; });
  if (r < 0) {
    *why = address + ": " + CallFailure(r, nullptr);
    // Closed without flushing: a bus that never answered would hold the flush.
    sd_bus_close_unref(owner.release());
    return nullptr;
  }
  return owner;
}

int ServeUntil(sd_bus* bus, uint32_t timeoutMs, const std::function<bool()>& done) {
  uint64_t deadline = plat::GetTickCount() + timeoutMs;
  // The condition is tested before the clock, so one that already holds gives 0 even with no time
  // left.
  while (!done()) {
    int r = sd_bus_process(bus, nullptr);
    if (r < 0) return r;
    // Something was handled and more may be queued, so the condition is tested again before any
    // waiting.
    if (r > 0) continue;
    uint64_t now = plat::GetTickCount();
    if (now >= deadline) return -ETIMEDOUT;
    r = sd_bus_wait(bus, (deadline - now) * 1000);
    if (r < 0) return r;
  }
  return 0;
}

std::string CallFailure(int result, const sd_bus_error* error) {
  if (error != nullptr && sd_bus_error_is_set(error)) {
    return std::string(error->name) + (error->message ? std::string(": ") + error->message : "");
  }
  // Accepts an errno of either sign.
  return std::strerror(result < 0 ? -result : result);
}

}  // namespace desktopui
