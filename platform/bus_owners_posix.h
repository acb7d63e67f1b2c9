// POSIX only, for the code that speaks D-Bus through sd-bus (the system
// layer's logind and CUPS notifier watches, the desktop module): owners of
// sd-bus objects, each letting go of its reference (a bus is flushed and
// closed) when it goes, so no path unreferences by hand.
#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <memory>
#include <string>

namespace plat::bus {

template <class T, T* (*Unref)(T*)>
struct Unreferencer {
  void operator()(T* object) const { Unref(object); }
};

using BusPtr = std::unique_ptr<sd_bus, Unreferencer<sd_bus, sd_bus_flush_close_unref>>;
using MessagePtr =
    std::unique_ptr<sd_bus_message, Unreferencer<sd_bus_message, sd_bus_message_unref>>;
using SlotPtr = std::unique_ptr<sd_bus_slot, Unreferencer<sd_bus_slot, sd_bus_slot_unref>>;
using EventPtr = std::unique_ptr<sd_event, Unreferencer<sd_event, sd_event_unref>>;
using EventSourcePtr =
    std::unique_ptr<sd_event_source, Unreferencer<sd_event_source, sd_event_source_unref>>;

// Hands an owner's place to a call that fills a T**: Out(owner) takes what the
// call made once the statement ends, dropping what the owner held before.
template <class Ptr>
class Out {
 public:
  explicit Out(Ptr& owner) : owner_(owner) {}
  ~Out() { owner_.reset(made_); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  operator typename Ptr::pointer *() { return &made_; }

 private:
  Ptr& owner_;
  typename Ptr::pointer made_ = nullptr;
};

// An error a call may fill; freed with its owner.
struct BusError {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  BusError() = default;
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  ~BusError() { sd_bus_error_free(&error); }
  sd_bus_error* get() { return &error; }
};

// The match rule of the bus's NameOwnerChanged signals about that name.
inline std::string NameOwnerChangedRule(const char* name) {
  return std::string(
             "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
             "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
         name + "'";
}

}  // namespace plat::bus
