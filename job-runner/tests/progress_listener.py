#!/usr/bin/env python3
"""Stand-in of the main program's progress server, written from the protocol.

  progress_listener.py PORT_FILE OUT_FILE [--port N] [--stop-after N] [--timeout SECONDS]

Listens on 127.0.0.1, on port N or else a port the system picks, and writes
that port to PORT_FILE ("busy" and exit status 3 when port N is taken). Takes one connection and reads its messages until the peer closes
it: a type byte, then a 2096-byte information record (0x01), a 44-byte
estimator record (0x02) or a zero-terminated command text (0xBE). Writes one
line per message to OUT_FILE, fields separated by tabs:

  info <job> <value> <reserved> <type> <file text> <second> <third> <message>
  estimate <job> <op> <v1> <v2> <v3> <count> <step value> <step count> <first> <second> <fraction>
  command <text>
  eof            the peer closed the connection after a whole message
  closed         the listener hung up after N messages (--stop-after)
  timeout        no connection or no data within the time limit

Exits with 1 on a protocol violation: an unknown type byte, a record cut
short, or a text field with bytes after its terminator.
"""
import os
import socket
import struct
import sys

INFO_SIZE = 2096
ESTIMATE_SIZE = 44


class Violation(Exception):
    pass


def read_exact(connection, size):
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            raise Violation("record cut short after %d of %d bytes" % (len(data), size))
        data += chunk
    return data


def text_field(record, offset):
    field = record[offset:offset + 520]
    units = [field[i:i + 2] for i in range(0, 520, 2)]
    end = units.index(b"\0\0") if b"\0\0" in units else None
    if end is None:
        raise Violation("text at %d is not terminated" % offset)
    if any(byte for byte in field[2 * end:]):
        raise Violation("bytes after the terminator of the text at %d" % offset)
    return field[:2 * end].decode("utf-16-le")


def info_line(record):
    job, value, reserved, kind = struct.unpack_from("<iiii", record, 0)
    texts = [text_field(record, offset) for offset in (16, 536, 1056, 1576)]
    return "\t".join(["info", str(job), str(value), str(reserved), str(kind)] + texts)


def estimate_line(record):
    fields = struct.unpack("<ii3fifiiif", record)
    return "\t".join(["estimate"] + [repr(field) if isinstance(field, float) else str(field) for field in fields])


def publish(path, text):
    with open(path + ".tmp", "w") as out:
        out.write(text)
    os.rename(path + ".tmp", path)


def main():
    port_file, out_file = sys.argv[1], sys.argv[2]
    port = 0
    stop_after = None
    timeout = 60.0
    args = sys.argv[3:]
    while args:
        if args[0] == "--port":
            port = int(args[1])
        elif args[0] == "--stop-after":
            stop_after = int(args[1])
        elif args[0] == "--timeout":
            timeout = float(args[1])
        args = args[2:]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        server.bind(("127.0.0.1", port))
    except OSError:
        publish(port_file, "busy")
        return 3
    server.listen(4)
    server.settimeout(timeout)
    publish(port_file, str(server.getsockname()[1]))

    lines = []
    status = 0
    try:
        connection, _ = server.accept()
        connection.settimeout(timeout)
        while True:
            if stop_after is not None and len(lines) >= stop_after:
                connection.close()
                lines.append("closed")
                break
            kind = connection.recv(1)
            if not kind:
                lines.append("eof")
                break
            if kind == b"\x01":
                lines.append(info_line(read_exact(connection, INFO_SIZE)))
            elif kind == b"\x02":
                lines.append(estimate_line(read_exact(connection, ESTIMATE_SIZE)))
            elif kind == b"\xbe":
                text = b""
                while not text.endswith(b"\0"):
                    chunk = connection.recv(1)
                    if not chunk:
                        raise Violation("command text without its zero byte")
                    text += chunk
                lines.append("command\t" + text[:-1].decode("gbk"))
            else:
                raise Violation("unknown type byte %r" % kind)
    except socket.timeout:
        lines.append("timeout")
    except Violation as violation:
        lines.append("violation\t" + str(violation))
        status = 1
    with open(out_file, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    return status


if __name__ == "__main__":
    sys.exit(main())
