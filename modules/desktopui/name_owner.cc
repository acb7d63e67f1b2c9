/*
 * Keeps one NameOwner in step with the bus. FollowNameOwner subscribes to owner changes and then
 * asks for the present owner; both answers end in Become, which stores the unique name and reports
 * it. SentByOwner later compares a message's sender with that stored name.
 */
#include "modules/desktopui/name_owner.h"

#include <cstring>

namespace desktopui {
namespace {

constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";

void Become(NameOwner* f, const char* owner) {
  f->known = true;
  // A first answer of "nobody" equals the initial empty owner, so known turns true but changed
  // does not run.
  if (f->owner == owner) return;
  f->owner = owner;
  if (f->changed) f->changed(f->owner);
}

int OnOwnerChanged(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* f = static_cast<NameOwner*>(data);
  const char* name = nullptr;
  const char* before = nullptr;
  const char* now = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &before, &now) < 0 || f->name != name) return 0;
  Become(f, now);
  return 0;
}

// The bus answers in order: a change it sends after this reply is newer.
int OnOwnerReply(sd_bus_message* reply, void* data, sd_bus_error*) {
  auto* f = static_cast<NameOwner*>(data);
  f->query.reset();
  const char* owner = "";
  // An error reply, as for a name without an owner, leaves the empty string.
  if (!sd_bus_message_is_method_error(reply, nullptr)) sd_bus_message_read(reply, "s", &owner);
  Become(f, owner != nullptr ? owner : "");
  return 0;
}

}  // namespace

int FollowNameOwner(NameOwner* f, sd_bus* bus, const char* name,
                    std::function<void(const std::string& owner)> changed) {
  f->bus = bus;
  f->name = name;
  f->changed = std::move(changed);
  // Subscribing first matters: an owner change between the two requests would otherwise be lost.
  int r =
      sd_bus_add_match_async(bus, Out(f->changes), plat::bus::NameOwnerChangedRule(name).c_str(),
                             OnOwnerChanged, nullptr, f);
  if (r >= 0) {
    r = sd_bus_call_method_async(bus, Out(f->query), kBus, kBusPath, kBus, "GetNameOwner",
                                 OnOwnerReply, f, "s", name);
  }
  return r;
}

bool SentByOwner(const NameOwner& f, sd_bus_message* m) {
  const char* sender = sd_bus_message_get_sender(m);
  return !f.owner.empty() && sender != nullptr && f.owner == sender;
}

}  // namespace desktopui
