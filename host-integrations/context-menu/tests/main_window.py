#!/usr/bin/env python3
"""A stand-in for the main program's window "Vemra Dravo" on the suite's
message channel, written from its wire form: a Unix socket
<private folder>/Channels/title-<FNV-1a 64 of the UTF-8 title, 16 hex digits>;
a message is u32 magic "DRCD", u32 size, u64 wParam, u64 dwData, the data; the
answer is one little-endian int64.

usage: main_window.py CHANNEL_FOLDER OUT_FILE SECONDS
Writes "READY" to OUT_FILE.ready once listening, then takes one message and
writes "wParam dwData size HEX-OF-DATA" to OUT_FILE, or ends after SECONDS."""
import os
import socket
import struct
import sys
import time


def fnv(text):
    value = 0xcbf29ce484222325
    for byte in text.encode("utf-8"):
        value ^= byte
        value = (value * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % value


def read_exact(connection, size):
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def main(folder, out, seconds):
    os.makedirs(folder, mode=0o700, exist_ok=True)
    path = os.path.join(folder, "title-" + fnv("Vemra Dravo"))
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    os.chmod(path, 0o600)
    server.listen(1)
    server.settimeout(0.2)
    open(out + ".ready", "w").write("READY\n")
    end = time.time() + seconds
    try:
        while time.time() < end:
            try:
                connection, _ = server.accept()
            except socket.timeout:
                continue
            with connection:
                connection.settimeout(5)
                magic, size, wparam, dwdata = struct.unpack("<IIQQ", read_exact(connection, 24))
                data = read_exact(connection, size)
                connection.sendall(struct.pack("<q", 1))
                if magic == 0x44434452:
                    open(out, "w").write("%d %d %d %s\n" % (wparam, dwdata, size, data.hex()))
                    break
    finally:
        server.close()
        os.unlink(path)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], float(sys.argv[3]))
