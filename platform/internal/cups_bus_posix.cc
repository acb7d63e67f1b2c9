#include "platform/internal/cups_bus_posix.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <new>

#include "platform/bus_owners_posix.h"

namespace plat::spool::cups {

// The match goes before the bus.
struct NotifierBus {
  bus::BusPtr bus;
  bus::SlotPtr match;
  NotifierCallback callback = nullptr;
  void* context = nullptr;
};

namespace {

constexpr const char* kMatch = "type='signal',interface='org.cups.cupsd.Notifier'";

// Printer and job signals begin with the event's text, the printer's URI and its
// name; the scheduler's own carry no printer.
int OnSignal(sd_bus_message* message, void* userdata, sd_bus_error*) {
  auto* bus = static_cast<NotifierBus*>(userdata);
  const char* text = nullptr;
  const char* uri = nullptr;
  const char* printer = nullptr;
  if (sd_bus_message_read(message, "sss", &text, &uri, &printer) < 0 || printer == nullptr) {
    printer = "";
  }
  const char* member = sd_bus_message_get_member(message);
  bool listChanged = member != nullptr && (std::strcmp(member, "PrinterAdded") == 0 ||
                                           std::strcmp(member, "PrinterDeleted") == 0);
  bus->callback(printer, listChanged, bus->context);
  return 0;
}

}  // namespace

NotifierBus* OpenNotifierBus(NotifierCallback callback, void* context) {
  auto* bus = new (std::nothrow) NotifierBus{{}, {}, callback, context};
  if (bus == nullptr) return nullptr;
  // The match is made with a round trip, so a bus that cannot be reached fails here.
  // (An owner takes what a call made only once its statement ends.)
  bool opened = sd_bus_open_system(bus::Out(bus->bus)) >= 0;
  if (!opened ||
      sd_bus_add_match(bus->bus.get(), bus::Out(bus->match), kMatch, OnSignal, bus) < 0) {
    CloseNotifierBus(bus);
    return nullptr;
  }
  return bus;
}

void CloseNotifierBus(NotifierBus* bus) {
  delete bus;
}

void NotifierBusPollTarget(NotifierBus* bus, int* fd, short* events) {
  *fd = sd_bus_get_fd(bus->bus.get());
  int wanted = sd_bus_get_events(bus->bus.get());
  *events = static_cast<short>(wanted > 0 ? wanted : 0);
}

bool DispatchNotifierBus(NotifierBus* bus) {
  int processed;
  while ((processed = sd_bus_process(bus->bus.get(), nullptr)) > 0) {
  }
  return processed == 0 && sd_bus_is_open(bus->bus.get()) > 0;
}

}  // namespace plat::spool::cups
