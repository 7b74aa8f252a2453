#!/usr/bin/env python3
"""Draws the program's logo and window icon (standard library only):
assets/K-logo-glass.png (256x256) and assets/kelmtor.ico (a 64x64 PNG inside an ICO).
A rounded glass tile in warm amber and brown with a white K on it.
With --hicolor FOLDER it draws the menu icon at the icon theme's sizes instead."""
import math
import os
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def pixel(x, y, n):
    """RGBA of the logo at (x, y) of an n x n picture (coordinates 0..1 inside)."""
    u, v = (x + 0.5) / n, (y + 0.5) / n
    # The rounded tile.
    r = 0.18
    qx, qy = max(abs(u - 0.5) - (0.5 - r), 0.0), max(abs(v - 0.5) - (0.5 - r), 0.0)
    outside = math.hypot(qx, qy) - r
    alpha = max(0.0, min(1.0, 0.5 - outside * n))
    # Glass: a diagonal amber-to-brown gradient with a soft highlight at the top.
    t = (u + v) / 2
    base = (int(230 - 150 * t), int(160 - 110 * t), int(70 - 50 * t))
    shine = max(0.0, 1.0 - math.hypot(u - 0.35, v - 0.2) / 0.45) * 0.35
    col = [min(255, int(c + (255 - c) * shine)) for c in base]
    # The K: a stem and two arms, anti-aliased by distance.
    w = 0.075
    d = min(seg_dist(u, v, 0.34, 0.24, 0.34, 0.76),
            seg_dist(u, v, 0.36, 0.52, 0.68, 0.24),
            seg_dist(u, v, 0.44, 0.45, 0.69, 0.76))
    k = max(0.0, min(1.0, (w - d) * n + 0.5))
    col = [int(c + (255 - c) * k) for c in col]
    return col + [int(255 * alpha)]


def png(n):
    rows = b"".join(b"\0" + bytes(sum((pixel(x, y, n) for x in range(n)), [])) for y in range(n))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def ico(n):
    data = png(n)
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(data), 22) + data


# The sizes of the menu icon in the desktop's icon theme.
HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def hicolor(folder):
    """Writes folder/NxN/apps/kelmtor.png for every size of the icon theme."""
    for n in HICOLOR_SIZES:
        apps = os.path.join(folder, "%dx%d" % (n, n), "apps")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "kelmtor.png"), "wb") as f:
            f.write(png(n))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--hicolor":
        hicolor(sys.argv[2])
        sys.exit(0)
    with open(os.path.join(ROOT, "K-logo-glass.png"), "wb") as f:
        f.write(png(256))
    with open(os.path.join(ROOT, "kelmtor.ico"), "wb") as f:
        f.write(ico(64))
