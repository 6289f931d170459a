#!/usr/bin/env python3
"""A sender of the suite's message channel, written from its wire form alone:
u32 magic "DRCD", u32 data size, u64 wParam, u64 dwData, the data; the
answer is one int64. Usage:
  channel_client.py print JOBID TYPE        (a 4194-byte print record)
  channel_client.py command TEXT            (wParam 99, UTF-16 with its zero)
  channel_client.py raw WPARAM HEXDATA
Prints the answer, or "none" when the receiver gave none."""
import os
import socket
import struct
import sys


def channel_path(title):
    h = 0xcbf29ce484222325
    for b in title.encode("utf-8"):
        h ^= b
        h = (h * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    runtime = os.environ["XDG_RUNTIME_DIR"]
    return os.path.join(runtime, "Dravo", "Channels", "title-%016x" % h)


def send(wparam, dwdata, data):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(10)
    s.connect(channel_path("Vemra Dravo"))
    s.sendall(struct.pack("<IIQQ", 0x44434452, len(data), wparam, dwdata) + data)
    answer = b""
    try:
        while len(answer) < 8:
            chunk = s.recv(8 - len(answer))
            if not chunk:
                break
            answer += chunk
    except socket.timeout:
        pass
    s.close()
    return struct.unpack("<q", answer)[0] if len(answer) == 8 else None


def main():
    kind = sys.argv[1]
    if kind == "print":
        record = bytearray(4194)
        struct.pack_into("<i", record, 0, int(sys.argv[2]))
        struct.pack_into("<i", record, 12, int(sys.argv[3]))
        answer = send(1, 0x10001, bytes(record))
    elif kind == "command":
        answer = send(99, 0, sys.argv[2].encode("utf-16-le") + b"\0\0")
    else:
        answer = send(int(sys.argv[2]), 0, bytes.fromhex(sys.argv[3]))
    print("none" if answer is None else answer)


if __name__ == "__main__":
    main()
