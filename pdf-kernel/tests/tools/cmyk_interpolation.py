#!/usr/bin/env python3
"""Interpolates the CMYK table (cmyk2rgb.dat) apart from the converter, in
exact arithmetic, and compares the converter's results with it.

The converter's method: the cell of a byte v is v >> 4, its weight t = (v & 15)
/ 15; the inputs are taken in order of their weights, largest first (ties in
the order cyan, magenta, yellow, black); starting from the cell's origin node
u = P0, each input steps to the next node Pi and u becomes (1 - t) u + t Pi.
Three results are compared with the converter's: the method in integers as
the converter's rounding rule gives it (u - W(u - Pi, w), W(d, w) = (d w + 8)
/ 15 rounded toward zero: the same bytes expected), the method in exact
arithmetic (the rule's rounding drifts by up to 2), and the usual multilinear
interpolation of the cell, which agrees at the nodes and on the cell's edges
and parts inside the cells.

usage: cmyk_interpolation.py TABLE SAMPLES
SAMPLES holds lines "c m y k r g b" (bytes; r g b the converter's). Prints
"rule WORST stepped WORST multilinear WORST", the largest difference of a
channel from each result (the exact ones rounded to the nearest integer)."""
import struct
import sys
from fractions import Fraction

STRIDES = (14739, 867, 51, 3)
TABLE_BYTES = 17 ** 4 * 3


def read_table(path):
    data = open(path, "rb").read()
    if data[:4] != b"II*\0":
        raise SystemExit("not a little-endian TIFF")
    (ifd,) = struct.unpack_from("<I", data, 4)
    (count,) = struct.unpack_from("<H", data, ifd)
    for k in range(count):
        tag, kind, _, value = struct.unpack_from("<HHII", data, ifd + 2 + 12 * k)
        if tag == 273:
            offset = value & 0xFFFF if kind == 3 else value
            return data[offset:offset + TABLE_BYTES]
    raise SystemExit("no strip offset")


def toward_zero(numerator, denominator):
    q = abs(numerator) // denominator
    return q if numerator >= 0 else -q


def walk(table, v, step):
    """The stepped walk through the cell of v; step(u, node, w) is one step."""
    cells = [x >> 4 for x in v]
    weights = [x & 15 for x in v]
    order = sorted(range(4), key=lambda i: (-weights[i], i))
    origin = sum(c * s for c, s in zip(cells, STRIDES))
    out = []
    for ch in range(3):
        vertex = origin
        u = table[vertex + ch]
        for i in order:
            if weights[i] == 0:
                continue
            vertex += STRIDES[i]
            u = step(u, table[vertex + ch], weights[i])
        out.append(u)
    return out


def rule(table, v):
    return walk(table, v, lambda u, node, w: u - toward_zero((u - node) * w + 8, 15))


def stepped(table, v):
    return walk(table, v, lambda u, node, w: (1 - Fraction(w, 15)) * u + Fraction(w, 15) * node)


def multilinear(table, v):
    cells = [x >> 4 for x in v]
    weights = [Fraction(x & 15, 15) for x in v]
    out = []
    for ch in range(3):
        total = Fraction(0)
        for corner in range(16):
            weight = Fraction(1)
            offset = ch
            for i in range(4):
                high = (corner >> i) & 1
                weight *= weights[i] if high else 1 - weights[i]
                offset += (cells[i] + high) * STRIDES[i]
            if weight:
                total += weight * table[offset]
        out.append(total)
    return out


def main():
    table = read_table(sys.argv[1])
    if len(table) != TABLE_BYTES:
        raise SystemExit("short table")
    worst = {"rule": 0, "stepped": 0, "multilinear": 0}
    for line in open(sys.argv[2]):
        values = [int(x) for x in line.split()]
        if len(values) != 7:
            continue
        cmyk, rgb = values[:4], values[4:]
        for name, method in (("rule", rule), ("stepped", stepped), ("multilinear", multilinear)):
            want = method(table, cmyk)
            worst[name] = max([worst[name]] + [abs(round(w) - g) for w, g in zip(want, rgb)])
    print("rule %d stepped %d multilinear %d" % (worst["rule"], worst["stepped"], worst["multilinear"]))


if __name__ == "__main__":
    main()
