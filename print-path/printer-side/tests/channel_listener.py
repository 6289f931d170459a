#!/usr/bin/env python3
"""A listener on a message channel of the suite, written from its wire form:
a Unix socket <private folder>/Channels/title-<FNV-1a 64 of the UTF-8 title,
16 hex digits>; each message is u32 magic "DRCD", u32 size, u64 wParam,
u64 dwData, the data; the answer is one little-endian int64.

usage: channel_listener.py CHANNEL_FOLDER TITLE COUNT SECONDS [DELAY]
Answers each message DELAY seconds after it came (0 when not given): a
slow receiver. Prints "READY", then for each message:
    MESSAGE size=<n> dwData=<hex> job=<id> type=<t> tailzero=<0|1> value=<v>
and ends after COUNT messages or SECONDS seconds."""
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


def main(folder, title, count, seconds, delay=0.0):
    os.makedirs(folder, mode=0o700, exist_ok=True)
    path = os.path.join(folder, "title-" + fnv(title))
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    os.chmod(path, 0o600)
    server.listen(4)
    server.settimeout(0.2)
    print("READY", flush=True)
    end = time.time() + seconds
    try:
        while count > 0 and time.time() < end:
            try:
                connection, _ = server.accept()
            except socket.timeout:
                continue
            with connection:
                connection.settimeout(5)
                magic, size, wparam, dwdata = struct.unpack("<IIQQ", read_exact(connection, 24))
                if magic != 0x44434452:
                    continue
                data = read_exact(connection, size)
                if delay > 0:
                    time.sleep(delay)
                connection.sendall(struct.pack("<q", 1))
                job, value, reserved, kind = struct.unpack_from("<iiii", data, 0)
                tail = data[2096:]
                print("MESSAGE size=%d dwData=%#x job=%d type=%d tailzero=%d value=%d" %
                      (size, dwdata, job, kind, 1 if tail == bytes(len(tail)) else 0, value), flush=True)
                count -= 1
    finally:
        server.close()
        os.unlink(path)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]),
         float(sys.argv[5]) if len(sys.argv) > 5 else 0.0)
