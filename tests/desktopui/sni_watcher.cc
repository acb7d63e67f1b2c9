// A StatusNotifierWatcher stand-in for the tests: it owns the watcher's name on
// the session bus, accepts every item and host, and prints each registration as
// "registered SERVICE" on standard output. It runs until its bus goes away or it
// is ended.
#include <systemd/sd-bus.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Serves as both the bus name and the interface name.
constexpr const char* kName = "org.kde.StatusNotifierWatcher";
constexpr const char* kPath = "/StatusNotifierWatcher";

// In order of registration, repeats included; nothing is taken out. It fills the property that
// GetItems answers.
std::vector<std::string> items;

// Records the item, prints it, signals it to listening hosts and then replies. A negative return
// makes sd-bus answer the caller with an error.
int OnRegisterItem(sd_bus_message* m, void*, sd_bus_error*) {
  const char* service = nullptr;
  int r = sd_bus_message_read(m, "s", &service);
  if (r < 0) return r;
  // The string read belongs to the message, so the list keeps a copy.
  items.push_back(service);
  std::printf("registered %s\n", service);
  // Output to a pipe is buffered in blocks; unflushed, the line would not reach a waiting reader.
  std::fflush(stdout);
  sd_bus_emit_signal(sd_bus_message_get_bus(m), kPath, kName, "StatusNotifierItemRegistered", "s",
                     service);
  return sd_bus_reply_method_return(m, "");
}

int OnRegisterHost(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "");
}

// Once a step fails, r keeps that error and the rest is skipped. With no items the reply is still
// a valid empty array.
int GetItems(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
             sd_bus_error*) {
  int r = sd_bus_message_open_container(reply, 'a', "s");
  for (const std::string& item : items) {
    if (r >= 0) r = sd_bus_message_append(reply, "s", item.c_str());
  }
  return r >= 0 ? sd_bus_message_close_container(reply) : r;
}

int GetHostRegistered(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                      sd_bus_error*) {
  return sd_bus_message_append(reply, "b", 1);
}

int GetVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
               sd_bus_error*) {
  return sd_bus_message_append(reply, "i", 0);
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", OnRegisterItem, 0),
    SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "", OnRegisterHost, 0),
    SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as", GetItems, 0, 0),
    SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", GetHostRegistered, 0, 0),
    SD_BUS_PROPERTY("ProtocolVersion", "i", GetVersion, 0, 0),
    SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierItemUnregistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierHostRegistered", "", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main() {
  sd_bus* bus = nullptr;
  sd_bus_slot* slot = nullptr;
  int r = sd_bus_open_user(&bus);
  // The object is in place before the name is taken, so a client that sees the name appear finds
  // the methods there.
  if (r >= 0) r = sd_bus_add_object_vtable(bus, &slot, kPath, kName, kVtable, nullptr);
  // Without flags the request neither queues nor replaces an owner: if the name is taken, it fails
  // and the program exits with 1.
  if (r >= 0) r = sd_bus_request_name(bus, kName, 0);
  if (r < 0) {
    std::fprintf(stderr, "sni_watcher: no watcher on the session bus (%d)\n", r);
    return 1;
  }
  // Printed only once the name is owned, so a reader can take it as the sign to go on.
  std::printf("watching\n");
  std::fflush(stdout);
  while ((r = sd_bus_process(bus, nullptr)) >= 0) {
    // A positive result means something was handled and more may be queued; only at 0 does it
    // sleep, with no time limit, until the bus has traffic.
    if (r == 0 && sd_bus_wait(bus, UINT64_MAX) < 0) break;
  }
  sd_bus_slot_unref(slot);
  sd_bus_flush_close_unref(bus);
  return 0;
}
