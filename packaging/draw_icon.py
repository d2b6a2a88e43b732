#!/usr/bin/env python3
"""Draws the program's desktop icon (skylet.png beside this script): a white handset on a
sky-blue rounded square, 128 x 128 RGBA. Run again after changing the drawing; the picture is
kept in the repository so a build needs no drawing tools."""
import pathlib
import struct
import zlib

SIZE = 128


def inside_rounded(x, y, left, top, right, bottom, radius):
    """Whether the pixel centre lies in the rounded rectangle."""
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return left <= x <= right and top <= y <= bottom and (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    if not inside_rounded(px, py, 4, 4, SIZE - 4, SIZE - 4, 24):
        return (0, 0, 0, 0)
    # Sky gradient, lighter at the top.
    t = py / SIZE
    sky = (int(90 - 40 * t), int(170 - 50 * t), int(245 - 30 * t), 255)
    white = (255, 255, 255, 255)
    # Handset: an outlined body with a screen and a home button.
    body = inside_rounded(px, py, 38, 16, 90, 112, 10)
    screen = inside_rounded(px, py, 44, 26, 84, 92, 3)
    button = (px - 64) ** 2 + (py - 102) ** 2 <= 4.5 ** 2
    if body and not screen and not button:
        return white
    if screen:
        # Two bars on the screen, like a streamed picture.
        if 34 <= py <= 40 and 50 <= px <= 78 or 48 <= py <= 54 and 50 <= px <= 70:
            return white
        return (30, 60, 120, 255)
    return sky


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
(pathlib.Path(__file__).resolve().parent / "skylet.png").write_bytes(png(SIZE, SIZE, rows))
