// Who owns a well-known bus name, followed through NameOwnerChanged: signals
// are taken only from that unique name, and a service that starts later (or
// again) is met when it appears. Used on its connection's thread only; it must
// stay where it was started.
#pragma once

#include <functional>
#include <string>

#include "modules/desktopui/bus_ptr.h"

namespace desktopui {

struct NameOwner {
  sd_bus* bus = nullptr;
  std::string name;
  std::string owner;   // the unique name, empty while nobody owns it
  bool known = false;  // the bus has said who owns it
  // After each change, with the new owner (empty: gone).
  std::function<void(const std::string& owner)> changed;
  SlotPtr changes;
  SlotPtr query;
};

// Asks for the name's changes, then for its owner.
int FollowNameOwner(NameOwner* follow, sd_bus* bus, const char* name,
                    std::function<void(const std::string& owner)> changed);
// False for a message from any other connection, and while nobody owns the name.
bool SentByOwner(const NameOwner& follow, sd_bus_message* m);

}  // namespace desktopui
