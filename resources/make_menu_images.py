#!/usr/bin/env python3
"""Draws the main window's menu images (37 x 36 and 21 x 20) and the program icon as PNG files, the icon also as
SVG for the desktop's icon theme (standard library only).

Every picture is described once in fractions of its size; edges of rectangles are snapped to whole pixels
at each size, so both sizes stay crisp, and slanted edges are smoothed by 4 x 4 supersampling.
"""
import random
import struct
import sys
import zlib
from pathlib import Path

OUTLINE = (40, 44, 52)
SKY = (120, 180, 235)
SUN = (250, 205, 40)
HILL = (70, 160, 70)
PAGE = (252, 252, 248)
INK = (90, 96, 110)
FOLDER = (235, 170, 50)
FOLDER_DARK = (200, 135, 30)
DISK = (50, 95, 170)
METAL = (190, 196, 204)
GOLD = (225, 175, 40)
GO = (40, 150, 60)
STOP = (200, 50, 45)
WOOD = (150, 95, 55)
SAMPLES = 4


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[(0.0, 0.0, 0.0, 0.0) for _ in range(width)] for _ in range(height)]

    def snap(self, u, v):
        return round(u * self.width), round(v * self.height)

    def cover(self, inside, colour, box=None):
        """Blends colour over every pixel by the share of its sample points for which inside(x, y) holds."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for py in range(max(0, int(y0)), min(self.height, int(y1) + 1)):
            for px in range(max(0, int(x0)), min(self.width, int(x1) + 1)):
                hits = sum(inside(px + (i + 0.5) / SAMPLES, py + (j + 0.5) / SAMPLES)
                           for i in range(SAMPLES) for j in range(SAMPLES))
                if hits:
                    self.blend(px, py, colour, hits / (SAMPLES * SAMPLES))

    def blend(self, x, y, colour, alpha):
        r, g, b, a = self.pixels[y][x]
        out = alpha + a * (1 - alpha)
        mix = [(c * alpha + old * a * (1 - alpha)) / out for c, old in zip(colour, (r, g, b))]
        self.pixels[y][x] = (*mix, out)

    def rect(self, u0, v0, u1, v1, colour):
        x0, y0 = self.snap(u0, v0)
        x1, y1 = self.snap(u1, v1)
        x1, y1 = max(x1, x0 + 1), max(y1, y0 + 1)
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.blend(x, y, colour, 1.0)

    def framed(self, u0, v0, u1, v1, fill, outline=OUTLINE):
        """A filled rectangle with a one-pixel outline at every size."""
        x0, y0 = self.snap(u0, v0)
        x1, y1 = self.snap(u1, v1)
        for x, y, w, h, c in ((x0, y0, x1 - x0, y1 - y0, outline), (x0 + 1, y0 + 1, x1 - x0 - 2, y1 - y0 - 2, fill)):
            self.rect(x / self.width, y / self.height, (x + w) / self.width, (y + h) / self.height, c)

    def polygon(self, points, colour):
        pts = [(u * self.width, v * self.height) for u, v in points]

        def inside(x, y):
            result = False
            for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    result = not result
            return result

        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        self.cover(inside, colour, (min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1))

    def ellipse(self, cu, cv, ru, rv, colour):
        cx, cy, rx, ry = cu * self.width, cv * self.height, ru * self.width, rv * self.height
        self.cover(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, colour,
                   (cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1))

    def ring(self, cu, cv, ru, rv, thickness, colour, upper_only=False):
        cx, cy, rx, ry = cu * self.width, cv * self.height, ru * self.width, rv * self.height

        def inside(x, y):
            d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
            inner = ((x - cx) / (rx - thickness)) ** 2 + ((y - cy) / (ry - thickness)) ** 2
            return d <= 1 and inner >= 1 and (not upper_only or y <= cy)

        self.cover(inside, colour, (cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1))

    def png(self):
        rows = bytearray()
        for row in self.pixels:
            rows.append(0)
            for r, g, b, a in row:
                rows.extend((round(r), round(g), round(b), round(a * 255)))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                + chunk(b"IEND", b""))


class SvgCanvas(Canvas):
    """Takes the same drawing calls and keeps them as vector shapes; edges stay where the fractions put them."""

    def __init__(self, side):
        self.width = self.height = side
        self.shapes = []

    def snap(self, u, v):
        return u * self.width, v * self.height

    @staticmethod
    def fill(colour):
        return "#%02x%02x%02x" % tuple(round(c) for c in colour)

    def rect(self, u0, v0, u1, v1, colour):
        (x0, y0), (x1, y1) = self.snap(u0, v0), self.snap(u1, v1)
        self.shapes.append(f'<rect x="{x0:g}" y="{y0:g}" width="{x1 - x0:g}" height="{y1 - y0:g}" '
                           f'fill="{self.fill(colour)}"/>')

    def polygon(self, points, colour):
        corners = " ".join(f"{x:g},{y:g}" for x, y in (self.snap(u, v) for u, v in points))
        self.shapes.append(f'<polygon points="{corners}" fill="{self.fill(colour)}"/>')

    def ellipse(self, cu, cv, ru, rv, colour):
        (cx, cy), (rx, ry) = self.snap(cu, cv), self.snap(ru, rv)
        self.shapes.append(f'<ellipse cx="{cx:g}" cy="{cy:g}" rx="{rx:g}" ry="{ry:g}" fill="{self.fill(colour)}"/>')

    def svg(self):
        side = self.width
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{side}" height="{side}" '
                f'viewBox="0 0 {side} {side}">\n' + "".join(f"  {shape}\n" for shape in self.shapes) + "</svg>\n")


def landscape(c, u0, v0, u1, v1, grey=False):
    def tone(colour):
        if not grey:
            return colour
        level = round(0.3 * colour[0] + 0.59 * colour[1] + 0.11 * colour[2])
        return (level, level, level)

    c.framed(u0, v0, u1, v1, tone(SKY))
    w, h = u1 - u0, v1 - v0
    c.ellipse(u0 + 0.7 * w, v0 + 0.32 * h, 0.13 * w, 0.13 * w * c.width / c.height, tone(SUN))
    c.polygon([(u0 + 0.06 * w, v1 - 0.06 * h), (u0 + 0.4 * w, v0 + 0.45 * h), (u0 + 0.65 * w, v0 + 0.75 * h),
               (u0 + 0.8 * w, v0 + 0.6 * h), (u1 - 0.06 * w, v1 - 0.06 * h)], tone(HILL))


def page(c, u0, v0, u1, v1, lines=3):
    c.framed(u0, v0, u1, v1, PAGE)
    h = v1 - v0
    for index in range(lines):
        v = v0 + h * (0.25 + index * 0.55 / max(lines - 1, 1))
        right = u1 - (u1 - u0) * (0.45 if index == lines - 1 else 0.2)
        c.rect(u0 + (u1 - u0) * 0.2, v, right, v + 1.5 / 36, INK)


def folder(c, content):
    c.polygon([(0.05, 0.22), (0.35, 0.22), (0.42, 0.3), (0.9, 0.3), (0.9, 0.9), (0.05, 0.9)], FOLDER_DARK)
    content(c)
    c.polygon([(0.05, 0.9), (0.15, 0.5), (0.98, 0.5), (0.88, 0.9)], OUTLINE)
    c.polygon([(0.08, 0.87), (0.17, 0.53), (0.94, 0.53), (0.85, 0.87)], FOLDER)


def disk(c, label):
    c.framed(0.08, 0.06, 0.92, 0.94, DISK)
    c.rect(0.3, 0.06, 0.7, 0.34, METAL)
    c.rect(0.56, 0.1, 0.64, 0.3, DISK)
    label(c, 0.2, 0.45, 0.8, 0.94)


def arrow(c, u0, u1, v, colour):
    c.polygon([(u0, v - 0.06), (u1 - 0.12, v - 0.06), (u1 - 0.12, v - 0.15), (u1, v), (u1 - 0.12, v + 0.15),
               (u1 - 0.12, v + 0.06), (u0, v + 0.06)], colour)


def padlock(c, opened):
    if opened:
        c.ring(0.62, 0.36, 0.2, 0.25, 0.16 * c.width / 1.0 * 0.2, METAL, upper_only=True)
        c.rect(0.74, 0.36, 0.82, 0.46, METAL)
    else:
        c.ring(0.5, 0.4, 0.22, 0.3, 0.16 * c.width / 1.0 * 0.2, METAL, upper_only=True)
        c.rect(0.28, 0.4, 0.36, 0.5, METAL)
        c.rect(0.64, 0.4, 0.72, 0.5, METAL)
    # Closed red, open green: the two commands must differ at a glance, not only by the shackle.
    c.framed(0.18, 0.46, 0.82, 0.94, GO if opened else STOP)
    c.ellipse(0.5, 0.64, 0.06, 0.07, OUTLINE)
    c.rect(0.47, 0.66, 0.53, 0.84, OUTLINE)


def random_colours(c):
    c.framed(0.08, 0.1, 0.92, 0.9, PAGE)
    x0, y0 = c.snap(0.08, 0.1)
    x1, y1 = c.snap(0.92, 0.9)
    generator = random.Random(13)
    cells = 4
    xs = [x0 + 1 + round((x1 - x0 - 2) * k / cells) for k in range(cells + 1)]
    ys = [y0 + 1 + round((y1 - y0 - 2) * k / cells) for k in range(cells + 1)]
    for row in range(cells):
        for col in range(cells):
            colour = tuple(generator.randrange(40, 250) for _ in range(3))
            c.rect(xs[col] / c.width, ys[row] / c.height, xs[col + 1] / c.width, ys[row + 1] / c.height, colour)


def greys(c):
    landscape(c, 0.08, 0.1, 0.92, 0.9, grey=True)


def gradient(c):
    c.framed(0.08, 0.1, 0.92, 0.9, PAGE)
    x0, y0 = c.snap(0.08, 0.1)
    x1, y1 = c.snap(0.92, 0.9)
    start, end = (220, 40, 40), (40, 70, 220)
    for x in range(x0 + 1, x1 - 1):
        f = (x - x0 - 1) / max(x1 - x0 - 3, 1)
        colour = tuple(a + (b - a) * f for a, b in zip(start, end))
        c.rect(x / c.width, (y0 + 1) / c.height, (x + 1) / c.width, (y1 - 1) / c.height, colour)


def quit_door(c):
    c.framed(0.1, 0.06, 0.6, 0.94, WOOD)
    c.ellipse(0.48, 0.74, 0.045, 0.045, GOLD)
    arrow(c, 0.42, 0.98, 0.5, STOP)


def picture_size(c):
    landscape(c, 0.08, 0.1, 0.92, 0.9)
    c.polygon([(0.15, 0.17), (0.45, 0.17), (0.36, 0.27), (0.75, 0.63), (0.84, 0.53), (0.84, 0.83), (0.54, 0.83),
               (0.63, 0.73), (0.24, 0.37), (0.15, 0.47)], OUTLINE)


SUBJECTS = [
    ("open-picture", lambda c: folder(c, lambda c: landscape(c, 0.3, 0.08, 0.8, 0.6))),
    ("save-picture", lambda c: disk(c, landscape)),
    ("open-text", lambda c: folder(c, lambda c: page(c, 0.35, 0.06, 0.75, 0.62))),
    ("save-text", lambda c: disk(c, lambda c, *box: page(c, *box, lines=2))),
    ("quit", quit_door),
    ("random-picture", random_colours),
    ("greyscale", greys),
    ("gradient", gradient),
    ("text-to-picture", lambda c: (page(c, 0.03, 0.1, 0.38, 0.6), landscape(c, 0.5, 0.4, 0.97, 0.9),
                                   arrow(c, 0.22, 0.62, 0.72, GO))),
    ("picture-to-text", lambda c: (landscape(c, 0.03, 0.1, 0.5, 0.6), page(c, 0.62, 0.4, 0.97, 0.9),
                                   arrow(c, 0.3, 0.7, 0.75, GO))),
    ("encrypt", lambda c: padlock(c, opened=False)),
    ("decrypt", lambda c: padlock(c, opened=True)),
    ("picture-size", picture_size),
]


def window_icon(c):
    landscape(c, 0.04, 0.06, 0.96, 0.94)
    c.framed(0.14, 0.62, 0.86, 0.88, PAGE)
    c.rect(0.22, 0.7, 0.78, 0.73, INK)
    c.rect(0.22, 0.78, 0.6, 0.81, INK)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent
    for (width, height) in ((37, 36), (21, 20)):
        folder_path = root / "menu" / f"{width}x{height}"
        folder_path.mkdir(parents=True, exist_ok=True)
        for name, draw in SUBJECTS:
            canvas = Canvas(width, height)
            draw(canvas)
            (folder_path / f"{name}.png").write_bytes(canvas.png())
    (root / "window").mkdir(parents=True, exist_ok=True)
    # The window takes 16 to 64; the desktop's icon theme takes every size up to 256 and the SVG.
    for side in (16, 24, 32, 48, 64, 128, 256):
        canvas = Canvas(side, side)
        window_icon(canvas)
        (root / "window" / f"{side}.png").write_bytes(canvas.png())
    vector = SvgCanvas(64)
    window_icon(vector)
    (root / "window" / "scalable.svg").write_text(vector.svg())


if __name__ == "__main__":
    main()
