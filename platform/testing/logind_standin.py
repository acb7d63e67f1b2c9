#!/usr/bin/python3
"""A stand-in for systemd-logind's manager object on a private system bus.

Usage: logind_standin.py BUS_ADDRESS COMMAND_FIFO

It owns org.freedesktop.login1 and serves /org/freedesktop/login1. Inhibit()
hands out one end of a pipe and watches the other, so it sees when the caller
lets go of its lock. Lines written to COMMAND_FIFO ("sleep 1", "sleep 0",
"shutdown 1", "shutdown 0") emit PrepareForSleep and PrepareForShutdown. What
happens is written to standard output, one line each, tab-separated:
    ready
    inhibit N WHAT WHO WHY MODE
    released N
    emitted SIGNAL true|false
"""

import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

MANAGER = "org.freedesktop.login1.Manager"


def say(*fields):
    print("\t".join(str(f) for f in fields), flush=True)


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/login1")
        self.locks = 0

    @dbus.service.method(MANAGER, in_signature="ssss", out_signature="h")
    def Inhibit(self, what, who, why, mode):
        self.locks += 1
        number = self.locks
        read_end, write_end = os.pipe()
        say("inhibit", number, what, who, why, mode)

        def released(fd, condition):
            say("released", number)
            os.close(fd)
            return False

        GLib.io_add_watch(read_end, GLib.PRIORITY_DEFAULT, GLib.IO_HUP | GLib.IO_ERR, released)
        lock = dbus.types.UnixFd(write_end)  # holds a copy
        os.close(write_end)
        return lock

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, start):
        pass

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForShutdown(self, start):
        pass


def main():
    address, fifo = sys.argv[1], sys.argv[2]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    manager = Manager(bus)
    name = dbus.service.BusName("org.freedesktop.login1", bus)
    signals = {"sleep": manager.PrepareForSleep, "shutdown": manager.PrepareForShutdown}
    commands = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
    pending = b""

    def command(fd, condition):
        nonlocal pending
        pending += os.read(fd, 4096)
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            kind, start = line.decode().split()
            signals[kind](start == "1")
            say("emitted", signals[kind].__name__, "true" if start == "1" else "false")
        return True

    GLib.io_add_watch(commands, GLib.PRIORITY_DEFAULT, GLib.IO_IN, command)
    say("ready")
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
