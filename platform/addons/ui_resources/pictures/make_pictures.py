#!/usr/bin/env python3
"""Draws the pictures of the user-interface dialog library as 8-bit palette BMP files.

The pictures are kept in the source tree beside this script (it is run by hand when a picture
changes, not by the build):
  page_first_color.bmp ... page_other_mono_land.bmp   the layout preview's page pictures
  booklet_342.bmp ... booklet_379.bmp                 the booklet's slanted page pictures
  duplex_none.bmp, duplex_long.bmp, duplex_short.bmp  the Setup page's duplex pictures
  web_link.bmp                                        the pages' web-link picture
  warning.bmp                                         the conflict dialog's warning picture
Magenta (0xFF00FF) is the transparent colour of the bitmap control's pictures.

Usage: make_pictures.py [output folder]
"""
import os
import struct
import sys

# The palette every picture shares: index -> (red, green, blue).
PALETTE = [
    (255, 255, 255),  # 0 white
    (0, 0, 0),        # 1 black
    (128, 128, 128),  # 2 grey
    (192, 192, 192),  # 3 light grey
    (40, 90, 190),    # 4 blue
    (210, 50, 40),    # 5 red
    (40, 160, 70),    # 6 green
    (240, 190, 30),   # 7 yellow
    (255, 0, 255),    # 8 magenta: transparent
    (96, 96, 96),     # 9 dark grey
    (160, 200, 240),  # 10 light blue
]
WHITE, BLACK, GREY, LIGHT, BLUE, RED, GREEN, YELLOW, CLEAR, DARK, SKY = range(11)
# The monochrome pictures take each colour's grey.
MONO = {BLUE: DARK, RED: GREY, GREEN: GREY, YELLOW: LIGHT, SKY: LIGHT}


class Picture:
    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.pixels = [[fill] * width for _ in range(height)]

    def box(self, x0, y0, x1, y1, colour):
        """Fills x0..x1-1, y0..y1-1."""
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[y][x] = colour

    def frame(self, x0, y0, x1, y1, colour):
        self.box(x0, y0, x1, y0 + 1, colour)
        self.box(x0, y1 - 1, x1, y1, colour)
        self.box(x0, y0, x0 + 1, y1, colour)
        self.box(x1 - 1, y0, x1, y1, colour)

    def mono(self):
        for row in self.pixels:
            for x, c in enumerate(row):
                row[x] = MONO.get(c, c)
        return self

    def write(self, path):
        stride = (self.width + 3) & ~3
        colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
        rows = b"".join(bytes(row) + b"\0" * (stride - self.width) for row in reversed(self.pixels))
        offset = 14 + 40 + len(colours)
        header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 8, 0, len(rows), 3780, 3780,
                           len(PALETTE), len(PALETTE))
        with open(path, "wb") as out:
            out.write(header + info + colours + rows)


def page(width, height, first):
    """A printed page: a title bar and a picture on the first page, text lines on every page."""
    p = Picture(width, height, WHITE)
    m = max(3, width // 10)
    y = m
    if first:
        p.box(m, y, width - m, y + height // 10, BLUE)
        y += height // 10 + 3
        half = (width - 2 * m) // 2
        p.box(m, y, m + half - 1, y + height // 4, SKY)
        p.box(m + 2, y + height // 8, m + half - 3, y + height // 4 - 2, GREEN)
        p.box(m + half // 2, y + 2, m + half // 2 + 4, y + 6, YELLOW)
        for k in range(0, height // 4, 4):
            p.box(m + half + 2, y + k, width - m, y + k + 2, GREY)
        y += height // 4 + 4
    else:
        p.box(m, y, width // 2, y + 3, DARK)
        y += 7
    while y + 2 < height - m:
        end = width - m if (y // 4) % 5 else width - m - width // 4
        p.box(m, y, end, y + 2, GREY)
        y += 4
    if not first:
        p.box(width - m - width // 3, height - m - height // 5, width - m, height - m - 1, RED)
    return p


def slanted(width, height, vertical, near, first, landscape, two):
    """A page as one half of an opened booklet shows it: the half falls away from the spine, so
    its outer edge lies back along the spine by about a fifth of the picture (a third for the
    pictures of two pages on a half, which are half as long along it). `vertical`: the spine runs
    down the booklet (the picture's across axis is x); `near`: the half before the spine (left or
    upper), whose outer edge is at the picture's start; `two`: one of two pages on a half.
    White around the page."""
    along, across = (height, width) if vertical else (width, height)
    # The page picture along and across the spine, upright or turned as the booklet's pages are.
    w, h = (60, 42) if landscape else (42, 60)
    source = page(w, h, first)
    out = Picture(width, height, WHITE)
    t = 0.34 if two else 0.2
    for y in range(height):
        for x in range(width):
            a, c = (y, x) if vertical else (x, y)
            u = (c + 0.5) / across
            shift = t * (u if near else 1 - u)
            v = ((a + 0.5) / along - shift) / (1 - t)
            if not 0 <= v < 1:
                continue
            if vertical:
                sx, sy = int(u * w), int(v * h)
            else:
                sx, sy = int(v * w), int(u * h)
            out.pixels[y][x] = source.pixels[sy][sx]
    return out


def sheet(p, x, y, w, h, colour):
    p.box(x, y, x + w, y + h, WHITE)
    p.frame(x, y, x + w, y + h, BLACK)
    for k in range(y + 4, y + h - 4, 4):
        p.box(x + 4, k, x + w - 4, k + 2, colour)


def duplex(kind):
    """One sheet (no duplex), or a sheet turned over its long (left) or short (top) edge; 40 x 40,
    the size of the Setup page's duplex picture."""
    p = Picture(40, 40, CLEAR)
    if kind == "none":
        sheet(p, 10, 4, 20, 30, GREY)
        return p
    sheet(p, 16, 10, 20, 28, LIGHT)
    sheet(p, 4, 4, 20, 28, GREY)
    if kind == "long":
        # The arrow turns the sheet over its left edge.
        p.box(26, 34, 38, 36, RED)
        p.box(26, 32, 28, 38, RED)
        p.box(36, 34, 38, 40, RED)
    else:
        p.box(30, 2, 32, 8, RED)
        p.box(28, 2, 34, 4, RED)
        p.box(30, 6, 39, 8, RED)
    return p


def web_link():
    p = Picture(16, 16, CLEAR)
    for y in range(16):
        for x in range(16):
            if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 56:
                p.pixels[y][x] = BLUE
    p.box(2, 7, 14, 8, WHITE)
    p.box(7, 1, 8, 15, WHITE)
    p.box(5, 4, 11, 5, SKY)
    p.box(5, 11, 11, 12, SKY)
    return p


def warning():
    """A yellow warning triangle with a black frame and exclamation mark."""
    size = 32
    p = Picture(size, size, CLEAR)
    top, bottom = 2, size - 3
    for y in range(top, bottom + 1):
        half = (y - top) * (size - 4) // (2 * (bottom - top))
        left, right = size // 2 - 1 - half, size // 2 + half
        p.box(left, y, right + 1, y + 1, BLACK)
        if y < bottom - 1 and right - left > 3:
            p.box(left + 2, y, right - 1, y + 1, YELLOW)
    p.box(15, 10, 17, 21, BLACK)
    p.box(15, 23, 17, 26, BLACK)
    return p


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    portrait, landscape = (42, 60), (60, 42)
    pictures = {}
    for first, name in ((True, "first"), (False, "other")):
        for land, suffix in ((False, ""), (True, "_land")):
            w, h = landscape if land else portrait
            pictures[f"page_{name}_color{suffix}"] = page(w, h, first)
            pictures[f"page_{name}_mono{suffix}"] = page(w, h, first).mono()
    # The booklet's pages: (colour id, picture size, spine vertical, near half, first page,
    # landscape pages); the monochrome picture of each is id + 10.
    booklet = [
        (342, (40, 80), True, True, True, False), (343, (40, 80), True, False, True, False),
        (362, (40, 80), True, True, False, False), (363, (40, 80), True, False, False, False),
        (346, (80, 40), False, True, True, True), (367, (80, 40), False, False, False, True),
        (344, (50, 40), False, True, True, False), (364, (50, 40), False, True, False, False),
        (365, (50, 40), False, False, False, False),
        (348, (40, 50), True, True, True, True), (349, (40, 50), True, False, True, True),
        (368, (40, 50), True, True, False, True), (369, (40, 50), True, False, False, True),
    ]
    for ident, (w, h), vertical, near, first, land in booklet:
        two = ident in (344, 364, 365, 348, 349, 368, 369)
        pictures[f"booklet_{ident}"] = slanted(w, h, vertical, near, first, land, two)
        pictures[f"booklet_{ident + 10}"] = slanted(w, h, vertical, near, first, land, two).mono()
    for kind in ("none", "long", "short"):
        pictures[f"duplex_{kind}"] = duplex(kind)
    pictures["web_link"] = web_link()
    pictures["warning"] = warning()
    for name, picture in pictures.items():
        picture.write(os.path.join(folder, name + ".bmp"))


if __name__ == "__main__":
    main()
