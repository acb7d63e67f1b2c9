// Internal to the POSIX spooler: the signals of CUPS's D-Bus notifier
// (interface org.cups.cupsd.Notifier) on the system bus, read with sd-bus on the
// CUPS watch's thread only.
#pragma once

#include <cstdint>
#include <string>

namespace plat::spool::cups {

struct NotifierBus;

// Called for each signal with the printer it names ("" when it names none), and
// whether it tells of a queue added or deleted.
using NotifierCallback = void (*)(const std::string& printer, bool listChanged, void* context);

// Listens on the system bus (DBUS_SYSTEM_BUS_ADDRESS, else the system's);
// null when there is no bus to listen on.
NotifierBus* OpenNotifierBus(NotifierCallback callback, void* context);
void CloseNotifierBus(NotifierBus* bus);

// The descriptor and poll events to wait for.
void NotifierBusPollTarget(NotifierBus* bus, int* fd, short* events);
// Hands every signal that arrived to the callback; false once the bus is lost.
bool DispatchNotifierBus(NotifierBus* bus);

}  // namespace plat::spool::cups
