#!/usr/bin/env python3
"""Eight concurrent runners' reports: progress_senders.py PORT RECORDS_EACH.

Each sender connects to 127.0.0.1:PORT and sends RECORDS_EACH job records
(type byte 0x01 and a 2096-byte record), then closes."""
import socket
import struct
import sys
import threading


def send(port, count, job):
    record = b"\x01" + struct.pack("<iiii", job, 0, 0, 0) + bytes(2080)
    block = record * count
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(block)
    s.shutdown(socket.SHUT_WR)
    s.recv(1)  # the peer closes once it has read everything (or at its end)
    s.close()


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    threads = [threading.Thread(target=send, args=(port, count, 20000 + i)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


if __name__ == "__main__":
    main()
