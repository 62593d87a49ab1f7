#!/usr/bin/env python3
"""Writes printer/testphoto.png, the photo-like picture of printhost's test page: a sky that
darkens upwards, a low sun, two ranges of hills and a lake with a little grain, 240 x 160 pixels,
so that colour gradients and edges of a real photo reach the printer. Run from the source tree."""
import math
import random
import struct
import zlib

W, H = 240, 160
random.seed(7)


def pixel(x, y):
    # Sky: deep blue at the top to warm near the horizon.
    t = y / (H * 0.6)
    r, g, b = 40 + 200 * t, 90 + 120 * t, 200 - 40 * t
    # The sun with a soft halo.
    d = math.hypot(x - 170, y - 70)
    if d < 14:
        r, g, b = 255, 235, 150
    elif d < 40:
        k = (40 - d) / 26 * 0.6
        r, g, b = r + (255 - r) * k, g + (220 - g) * k, b + (150 - b) * k
    far = 92 + 10 * math.sin(x / 23.0) + 6 * math.sin(x / 7.0)
    near = 110 + 14 * math.sin(x / 41.0 + 1.3) + 4 * math.sin(x / 5.0)
    if y > far:
        r, g, b = 70, 100, 120
    if y > near:
        r, g, b = 40 + (y - near) * 0.5, 110 - (y - near) * 0.3, 40
    if y > 130:
        # The lake mirrors the sky, darker.
        m = 260 - y
        r, g, b = 30 + m * 0.2, 60 + m * 0.3, 110 + m * 0.4
    n = random.randint(-6, 6)
    return tuple(max(0, min(255, int(v + n))) for v in (r, g, b))


rows = b"".join(b"\x00" + bytes(c for x in range(W) for c in pixel(x, y)) for y in range(H))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) + \
    chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
with open("printer/testphoto.png", "wb") as f:
    f.write(png)
