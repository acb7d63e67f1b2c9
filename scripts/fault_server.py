#!/usr/bin/python3
"""A status server stand-in for the network fault runs: listens on a range of
ports, takes what clients send, and logs every accepted connection.

Commands on standard input, one a line:
  reset SECONDS   reset every connection and stop listening for SECONDS
  quit            end
Log lines on standard output: "accept PORT T", "reset T", "listen T", T in
seconds of the monotonic clock.
"""
import selectors
import socket
import struct
import sys
import time


def main():
    host, first, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    sel = selectors.DefaultSelector()
    listeners = {}
    connections = {}

    def say(line):
        print(line, flush=True)

    def listen():
        for port in range(first, first + count):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind((host, port))
            s.listen(16)
            s.setblocking(False)
            listeners[s] = port
            sel.register(s, selectors.EVENT_READ, "listener")
        say("listen %.3f" % time.monotonic())

    def reset(seconds):
        for c in list(connections):
            c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sel.unregister(c)
            c.close()
        connections.clear()
        for s in list(listeners):
            sel.unregister(s)
            s.close()
        listeners.clear()
        say("reset %.3f" % time.monotonic())
        return time.monotonic() + seconds

    listen()
    sel.register(sys.stdin, selectors.EVENT_READ, "stdin")
    relisten_at = None
    while True:
        timeout = None if relisten_at is None else max(0, relisten_at - time.monotonic())
        for key, _ in sel.select(timeout):
            if key.data == "stdin":
                words = sys.stdin.readline().split()
                if not words or words[0] == "quit":
                    return
                if words[0] == "reset":
                    relisten_at = reset(float(words[1]))
            elif key.data == "listener":
                try:
                    c, _ = key.fileobj.accept()
                except OSError:
                    continue
                c.setblocking(False)
                connections[c] = listeners[key.fileobj]
                sel.register(c, selectors.EVENT_READ, "connection")
                say("accept %d %.3f" % (listeners[key.fileobj], time.monotonic()))
            else:
                try:
                    data = key.fileobj.recv(65536)
                except OSError:
                    data = b""
                if not data:
                    sel.unregister(key.fileobj)
                    connections.pop(key.fileobj, None)
                    key.fileobj.close()
        if relisten_at is not None and time.monotonic() >= relisten_at:
            relisten_at = None
            listen()


if __name__ == "__main__":
    main()
