#!/usr/bin/python3
"""A notification server that shows no actions, on the session bus of
DBUS_SESSION_BUS_ADDRESS: its capabilities are "body" alone. It numbers each
notification and writes one line for it on standard output, tab-separated:
    ready
    notify ID SUMMARY ACTION-KEYS(comma-separated)
    close ID
"""

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"


def say(*fields):
    print("\t".join(str(f) for f in fields), flush=True)


class Server(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.count = 0

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.count += 1
        say("notify", self.count, summary, ",".join(actions[0::2]))
        return self.count

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, number):
        say("close", number)

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("plain", "test", "1", "1.2")


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    server = Server(bus)
    name = dbus.service.BusName(NAME, bus)
    say("ready")
    GLib.MainLoop().run()
    del name, server


if __name__ == "__main__":
    main()
