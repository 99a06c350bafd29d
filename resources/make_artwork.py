#!/usr/bin/env python3
"""Draws the info window's donation badge and logo as 24-bit PNG files (standard library only)."""
import math
import struct
import sys
import zlib
from pathlib import Path


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                     + chunk(b"IEND", b""))


def in_heart(u, v):
    # Implicit heart curve on u, v in about -1.3 .. 1.3, v pointing up.
    return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0


def badge_pixel_function():
    # The lettering is drawn by the info window with a real font into the band below the heart.
    width, height, radius = 110, 53, 10

    def pixel(x, y):
        cx = min(max(x, radius), width - 1 - radius)
        cy = min(max(y, radius), height - 1 - radius)
        distance = math.hypot(x - cx, y - cy)
        if distance > radius:
            return (240, 240, 240)
        if distance > radius - 2 or x in (0, width - 1) or y in (0, height - 1):
            return (150, 95, 0)
        if in_heart((x - width / 2) / 10.0, (15 - y) / 10.0 + 0.2):
            return (205, 30, 45)
        shade = int(30 * y / height)
        return (255, 205 - shade, 40)

    return width, height, pixel


def logo_pixel_function():
    side = 635
    centre = side / 2
    background = (255, 0, 255)

    def pixel(x, y):
        dx, dy = x - centre, y - centre
        distance = math.hypot(dx, dy)
        if distance > 300:
            return background
        if distance > 280:
            return (30, 50, 90)
        # A framed picture whose lower half dissolves into a grid of bits.
        if abs(dx) < 170 and abs(dy) < 130:
            if abs(dx) > 160 or abs(dy) > 120:
                return (240, 240, 240)
            if dy < 0:
                sky = int(120 + 100 * (dy + 120) / 120)
                if math.hypot(dx - 80, dy + 60) < 35:
                    return (250, 210, 60)
                return (90, sky, 230)
            cell_x, cell_y = int(dx + 160) // 32, int(dy) // 32
            bit = (cell_x * 7 + cell_y * 3 + (cell_x * cell_y) % 5) % 2
            if (int(dx + 160) % 32) < 3 or (int(dy) % 32) < 3:
                return (40, 70, 40)
            return (60, 170, 80) if bit else (30, 110, 50)
        return (225, 235, 245)

    return side, side, pixel


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent / "images"
    folder.mkdir(parents=True, exist_ok=True)
    write_png(folder / "donation-badge.png", *badge_pixel_function())
    write_png(folder / "logo.png", *logo_pixel_function())


if __name__ == "__main__":
    main()
