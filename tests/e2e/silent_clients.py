#!/usr/bin/env python3
"""Holds COUNT connections to the control socket open and silent, connecting again each time the
daemon closes one, until it is ended; writes "holding" to READY once all are connected."""
import selectors
import socket
import sys


def main():
    path, count, ready = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    watched = selectors.DefaultSelector()

    def connect():
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            client.connect(path)
        except OSError:
            client.close()
            return False
        watched.register(client, selectors.EVENT_READ)
        return True

    held = sum(connect() for _ in range(count))
    with open(ready, "w", encoding="utf-8") as out:
        out.write("holding\n" if held == count else f"only {held}\n")
    while True:
        for key, _ in watched.select():
            client = key.fileobj
            if not client.recv(256):
                watched.unregister(client)
                client.close()
                connect()


if __name__ == "__main__":
    main()
