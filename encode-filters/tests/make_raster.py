#!/usr/bin/env python3
"""Writes a test raster as PGM (grey), PPM (colour) or PBM (bilevel).

make_raster.py KIND WIDTH HEIGHT SEED OUT
KIND: gray, color, mono, text (bilevel rows of glyph-like blobs), white.
The picture is smooth gradients with shapes and a little noise, so lossy
coders have something to keep and lossless ones something to find.
"""
import sys

import numpy as np


def picture(w, h, seed):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    base = 128 + 80 * np.sin(x / max(w, 1) * 6.0) * np.cos(y / max(h, 1) * 4.0)
    disc = ((x - w * 0.6) ** 2 + (y - h * 0.4) ** 2) < (min(w, h) * 0.2) ** 2
    base[disc] = 230
    base[(x.astype(int) // 16 + y.astype(int) // 16) % 7 == 0] -= 60
    base += rng.normal(0, 4, size=base.shape)
    return np.clip(base, 0, 255).astype(np.uint8)


def main():
    kind, w, h, seed, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    if kind == "gray":
        data = picture(w, h, seed)
        header = b"P5\n%d %d\n255\n" % (w, h)
        body = data.tobytes()
    elif kind == "color":
        planes = [picture(w, h, seed + k) for k in range(3)]
        planes[1] = np.roll(planes[1], w // 5, axis=1)
        planes[2] = 255 - planes[2]
        data = np.stack(planes, axis=2)
        header = b"P6\n%d %d\n255\n" % (w, h)
        body = data.tobytes()
    else:
        if kind == "white":
            bits = np.zeros((h, w), dtype=np.uint8)
        elif kind == "text":
            rng = np.random.default_rng(seed)
            bits = np.zeros((h, w), dtype=np.uint8)
            for top in range(8, h - 24, 40):
                left = 8
                while left < w - 24:
                    gw, gh = int(rng.integers(6, 18)), int(rng.integers(10, 22))
                    bits[top + 22 - gh:top + 22, left:left + gw] = 1
                    if gw > 8:
                        bits[top + 22 - gh + 3:top + 19, left + 3:left + gw - 3] = 0
                    left += gw + int(rng.integers(3, 10))
        else:
            bits = (picture(w, h, seed) < 110).astype(np.uint8)
        header = b"P4\n%d %d\n" % (w, h)
        body = np.packbits(bits, axis=1).tobytes()  # 1 = black in PBM
    with open(out, "wb") as f:
        f.write(header + body)


if __name__ == "__main__":
    main()
