#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_pixelcodec (corpus/fuzz_pixelcodec/)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "corpus", "fuzz_pixelcodec")
os.makedirs(out, exist_ok=True)


def seed(name, selector, mode, w, h, comps, bpp, loss, data):
    head = bytes([selector, mode]) + struct.pack("<HH", w - 1, h - 1) + bytes([comps - 1, bpp, loss])
    with open(os.path.join(out, name), "wb") as f:
        f.write(head + data)


ramp = bytes(range(256)) * 4
text = b"".join(b"line %d of a stream\n" % i for i in range(40))
seed("copy-a85", 0, 1, 1, 1, 1, 0, 0, b"\0\0\0\0\0abc")
seed("lzw", 1, 0, 1, 1, 1, 0, 0, text + bytes(600))
seed("flate-a85", 2, 1, 1, 1, 1, 0, 0, text)
seed("runlength", 3, 0, 1, 1, 1, 0, 0, b"\x07" * 300 + ramp[:200])
seed("g3", 4, 2, 203, 40, 1, 0, 0, bytes([0xFF, 0xF0, 0x0F, 0x00, 0xAA, 0xFF, 0xFF]))
seed("g4", 5, 2, 64, 32, 1, 0, 0, bytes([0xFF] * 7 + [0x81]))
seed("dct-grey", 6, 2, 37, 19, 1, 0, 0, ramp)
seed("dct-colour", 7, 2, 24, 16, 3, 0, 0, ramp)
seed("dct-cmyk", 8, 2, 16, 16, 4, 0, 0, ramp)
seed("jpx", 9, 2, 20, 12, 3, 0, 0, ramp)
seed("jpx-one", 11, 0, 1, 1, 3, 0, 0, b"\x10\x20\x30")
seed("components", 12, 0, 120, 60, 1, 0, 0, bytes([0x00, 0x3C, 0x3C, 0x00, 0x81, 0x18]) * 8)
seed("components-erase", 12, 0, 300, 40, 1, 0, 1, bytes([0x01, 0x00, 0x00, 0x70]) * 5)
