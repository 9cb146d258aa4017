#!/usr/bin/env python3
"""Draws the toolbar image strip and the program icon as PNG files.

The toolbar buttons are pixel art, one 16 x 16 picture per button, drawn here as
text (one character per pixel, see PALETTE). The program icon is drawn from
simple shapes, each pixel the average of several points, and also written as
SVG. Only the standard library is used. Run it from anywhere; it rewrites
toolbar.png and waymarkshift.png (32 x 32) beside itself, which the build
compiles into the program, and icons/ with the other sizes of the desktop icon
theme and waymarkshift.svg, which are installed.

    python3 resources/images/draw_images.py [--preview FOLDER]

--preview also writes the pictures enlarged eight times, for checking by eye.
"""

import argparse
import math
import os
import struct
import zlib

PALETTE = {
    ".": (0, 0, 0, 0),
    "k": (32, 32, 32, 255),      # outline
    "y": (242, 201, 76, 255),    # folder
    "l": (251, 230, 160, 255),   # folder, lit side
    "g": (46, 158, 68, 255),     # green
    "b": (47, 111, 208, 255),    # blue
    "B": (29, 70, 144, 255),     # dark blue
    "c": (190, 222, 255, 255),   # pale blue
    "w": (255, 255, 255, 255),
    "s": (200, 200, 200, 255),   # light grey
    "S": (110, 110, 110, 255),   # dark grey
    "r": (216, 58, 46, 255),     # red
    "n": (139, 90, 43, 255),     # wood
    "e": (170, 220, 150, 255),   # GPS screen
    "m": (250, 246, 228, 255),   # map paper
}

OPEN = """
................
................
.kkkkk..........
kyyyyyk.........
kyyyyyykkkkkkk..
kyyyyyyyyyyyyyk.
kyyyykkkkkkkkkkk
kyyyklllllllllk.
kyyklllllllllk..
kyyklllllllllk..
kyklllllllllk...
kyklllllllllk...
kkllllllllllk...
kkkkkkkkkkkk....
................
................
"""

APPEND = """
................
.kkkkk..........
kyyyyyk.........
kyyyyyykkkkkkk..
kllllllllllllk..
kyyyyyyyyyyyyk..
kyyyyyyyyyyyyk..
kyyyyyyyyyyyyk..
kyyyyyyykkkkyk..
kyyyyyyykggkyk..
kyyyykkkkggkkkk.
kyyyykggggggggk.
kkkkkkggggggggk.
.....kkkkggkkkk.
........kggk....
........kkkk....
"""

SAVE = """
................
kkkkkkkkkkkkkk..
kbkwwwwwwwwkbbk.
kbkwwwwwwwwkbbk.
kbkwSSSSSSwkbbk.
kbkwwwwwwwwkbbk.
kbbkkkkkkkkbbbk.
kbbbbbbbbbbbbbk.
kbbbbbbbbbbbbbk.
kbbbsssssssbbbk.
kbbbsSSssssbbbk.
kbbbsSSssssbbbk.
kbbbsSSssssbbbk.
kbbbsssssssbbbk.
kkkkkkkkkkkkkkk.
................
"""

MAPTECH = """
................
..kkk...........
..knkkkkkkkkk...
..knkrrrrrrrrk..
..knkrrrrrrrrrk.
..knkrrrrrrrrrk.
..knkrrrrrrrrk..
..knkrrrrrrrk...
..knkkkkkkkk....
..knk...........
..knk...........
..knk...........
..knk...........
.kkkkkkk........
kgggggggk.......
kkkkkkkkk.......
"""

GARMIN = """
....kk..........
....kk..........
....kk..........
...kkkkkkkkkk...
..kSSSSSSSSSSk..
..kSkkkkkkkkSk..
..kSkeeeeeekSk..
..kSkeeereekSk..
..kSkeerrrekSk..
..kSkeeereekSk..
..kSkkkkkkkkSk..
..kSSSSSSSSSSk..
..kSsSsSsSsSSk..
..kSSSSSSSSSSk..
..kSsSsSsSsSSk..
...kkkkkkkkkk...
"""

EXIT = """
................
.kkkkkkkkk......
.knnnnnnnk......
.knnnnnnnk......
.knnnnnnnk..k...
.knnnnnnnk..kk..
.knnnnnnkkkkkgk.
.knnnnnykgggggk.
.knnnnnnkgggggk.
.knnnnnnkkkkkgk.
.knnnnnnnk..kk..
.knnnnnnnk..k...
.knnnnnnnk......
.knnnnnnnk......
.kkkkkkkkk......
................
"""


def parse(art):
    rows = [row for row in art.strip("\n").split("\n")]
    assert len(rows) == 16, len(rows)
    for row in rows:
        assert len(row) == 16, repr(row)
    return rows


def globe():
    """The Long/Lat button: a globe with its parallels and meridians."""
    rows = []
    c = 7.0
    radius = 7.3

    def inside(px, py):
        return (px - c) ** 2 + (py - c) ** 2 <= radius ** 2

    for y in range(16):
        row = ""
        for x in range(16):
            if not inside(x, y):
                row += "."
                continue
            if not all(inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                row += "k"
                continue
            half_width = round(4.2 * math.sqrt(max(0.0, 1 - ((y - c) / radius) ** 2)))
            line = y in (3, 7, 11) or x in (7, 7 - half_width, 7 + half_width)
            row += "c" if line else "b"
        rows.append(row)
    return rows


def grid_sheet():
    """The OSGB button: a map sheet with blue grid lines and a triangulation point."""
    rows = []
    triangle = {
        4: "......kk......",
        5: ".....kbbk.....",
        6: ".....kbbk.....",
        7: "....kbbbbk....",
        8: "....kbwwbk....",
        9: "...kbbwwbbk...",
        10: "...kbbbbbbk...",
        11: "..kbbbbbbbbk..",
        12: "..kkkkkkkkkk..",
    }
    for y in range(16):
        row = ""
        for x in range(16):
            if x in (0, 15) or y in (0, 15):
                c = "k"
            elif x in (5, 10) or y in (5, 10):
                c = "c"
            else:
                c = "m"
            if y in triangle and 1 <= x <= 14:
                t = triangle[y][x - 1]
                if t != ".":
                    c = t
            row += c
        rows.append(row)
    return rows


def png(width, height, pixels):
    """PNG bytes of RGBA pixels (a list of rows of (r, g, b, a))."""
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def strip(pictures):
    pixels = []
    for y in range(16):
        row = []
        for picture in pictures:
            row.extend(PALETTE[ch] for ch in picture[y])
        pixels.append(row)
    return pixels


# ---------------------------------------------------------------- the program icon

# The icon is drawn on a grid of 32 x 32 units, whatever the size of the picture.
ICON_UNITS = 32
OUTLINE = (32, 32, 32, 255)

# The sizes of the desktop icon theme's folders (hicolor/NxN/apps).
THEME_SIZES = (16, 32, 48, 64, 128, 256)


def icon_shapes():
    """A signpost with two arrow boards, one pointing each way, and a map pin on top.

    Each shape is (kind, geometry, colour, border): a "polygon" with a list of
    points or a "circle" with (cx, cy, r), in icon units, painted in order. A
    border greater than 0 is an outline of that width around the shape, painted
    under it.
    """
    wood = PALETTE["n"]
    green = PALETTE["g"]
    blue = PALETTE["b"]
    red = PALETTE["r"]
    white = PALETTE["w"]
    return [
        ("polygon", [(14.5, 10), (17.5, 10), (17.5, 31), (14.5, 31)], wood, 0.9),              # the post
        ("polygon", [(3, 12.5), (24, 12.5), (29, 16), (24, 19.5), (3, 19.5)], green, 0.9),     # board to the right
        ("polygon", [(29, 22), (8, 22), (3, 25.5), (8, 29), (29, 29)], blue, 0.9),             # board to the left
        ("polygon", [(11, 7.5), (21, 7.5), (16, 13)], red, 0.9),                               # the pin's point
        ("circle", (16, 6.2, 5.0), red, 0.9),                                                  # the pin's head
        ("circle", (16, 6.2, 1.9), white, 0),
        ("polygon", [(6, 15.4), (21, 15.4), (21, 16.6), (6, 16.6)], white, 0),                 # lines of writing
        ("polygon", [(11, 24.9), (26, 24.9), (26, 26.1), (11, 26.1)], white, 0),
    ]


def polygon_contains(points, x, y):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def icon_pixels(size=32, samples=4):
    """The icon as size x size RGBA pixels, each the average of samples x samples points."""
    scale = size * samples / ICON_UNITS  # sample points per icon unit
    layers = []  # (test(x, y) in sample coordinates, bounding box, colour), painted in order

    for kind, geometry, colour, border in icon_shapes():
        b = border * scale
        if kind == "polygon":
            pts = [(px * scale, py * scale) for px, py in geometry]
            xs, ys = [p[0] for p in pts], [p[1] for p in pts]
            box = (min(xs), min(ys), max(xs), max(ys))
            if b:
                # Outline: inside the polygon grown by the border, approximated by testing neighbours.
                offsets = ((0, 0), (b, 0), (-b, 0), (0, b), (0, -b),
                           (b * 0.7, b * 0.7), (-b * 0.7, b * 0.7), (b * 0.7, -b * 0.7), (-b * 0.7, -b * 0.7))
                layers.append((lambda x, y, p=pts, o=offsets: any(polygon_contains(p, x + dx, y + dy) for dx, dy in o),
                               (box[0] - b, box[1] - b, box[2] + b, box[3] + b), OUTLINE))
            layers.append((lambda x, y, p=pts: polygon_contains(p, x, y), box, colour))
        else:
            cx, cy, r = (v * scale for v in geometry)
            if b:
                layers.append((lambda x, y, c=(cx, cy, r + b): (x - c[0]) ** 2 + (y - c[1]) ** 2 <= c[2] ** 2,
                               (cx - r - b, cy - r - b, cx + r + b, cy + r + b), OUTLINE))
            layers.append((lambda x, y, c=(cx, cy, r): (x - c[0]) ** 2 + (y - c[1]) ** 2 <= c[2] ** 2,
                           (cx - r, cy - r, cx + r, cy + r), colour))

    def colour_at(x, y):
        result = (0, 0, 0, 0)
        for test, box, colour in layers:
            if box[0] <= x <= box[2] and box[1] <= y <= box[3] and test(x, y):
                result = colour
        return result

    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    r, g, b, a = colour_at(x * samples + sx + 0.5, y * samples + sy + 0.5)
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            n = samples * samples
            alpha = total[3] / n
            if total[3] > 0:
                rgb = [round(total[i] / total[3]) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row.append((rgb[0], rgb[1], rgb[2], round(alpha)))
        pixels.append(row)
    return pixels


def icon_svg():
    """The icon as a scalable picture, drawn from the same shapes."""

    def rgb(colour):
        return "#%02x%02x%02x" % colour[:3]

    def number(value):
        return ("%.2f" % value).rstrip("0").rstrip(".")

    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
             % (ICON_UNITS * 8, ICON_UNITS * 8, ICON_UNITS, ICON_UNITS),
             '  <title>Waymarkshift</title>']
    for kind, geometry, colour, border in icon_shapes():
        if kind == "polygon":
            points = " ".join("%s,%s" % (number(x), number(y)) for x, y in geometry)
            if border:
                # A stroke lies half outside the edge: twice the border, under the shape itself.
                lines.append('  <polygon points="%s" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round"/>'
                             % (points, rgb(OUTLINE), rgb(OUTLINE), number(2 * border)))
            lines.append('  <polygon points="%s" fill="%s"/>' % (points, rgb(colour)))
        else:
            cx, cy, r = geometry
            if border:
                lines.append('  <circle cx="%s" cy="%s" r="%s" fill="%s"/>'
                             % (number(cx), number(cy), number(r + border), rgb(OUTLINE)))
            lines.append('  <circle cx="%s" cy="%s" r="%s" fill="%s"/>'
                         % (number(cx), number(cy), number(r), rgb(colour)))
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def enlarge(pixels, factor):
    out = []
    for row in pixels:
        big = []
        for p in row:
            shown = p if p[3] else (236, 236, 236, 255)
            big.extend([shown] * factor)
        out.extend([big] * factor)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--preview", help="folder for enlarged copies")
    args = parser.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))

    pictures = [parse(OPEN), parse(APPEND), parse(SAVE), parse(MAPTECH), parse(GARMIN), globe(), grid_sheet(),
                parse(EXIT)]
    toolbar = strip(pictures)
    icon = icon_pixels()
    with open(os.path.join(here, "toolbar.png"), "wb") as f:
        f.write(png(16 * len(pictures), 16, toolbar))
    with open(os.path.join(here, "waymarkshift.png"), "wb") as f:
        f.write(png(32, 32, icon))

    # The desktop icon theme's other sizes (waymarkshift.png serves for 32), and the scalable picture.
    themed = os.path.join(here, "icons")
    os.makedirs(themed, exist_ok=True)
    for size in THEME_SIZES:
        if size == 32:
            continue
        pixels = icon_pixels(size, samples=max(2, 128 // size))
        with open(os.path.join(themed, "waymarkshift-%d.png" % size), "wb") as f:
            f.write(png(size, size, pixels))
    with open(os.path.join(themed, "waymarkshift.svg"), "w", encoding="utf-8") as f:
        f.write(icon_svg())

    if args.preview:
        with open(os.path.join(args.preview, "toolbar-x8.png"), "wb") as f:
            f.write(png(16 * len(pictures) * 8, 16 * 8, enlarge(toolbar, 8)))
        with open(os.path.join(args.preview, "icon-x8.png"), "wb") as f:
            f.write(png(32 * 8, 32 * 8, enlarge(icon, 8)))
        for size in (16, 48):
            with open(os.path.join(args.preview, "icon-%d-x8.png" % size), "wb") as f:
                f.write(png(size * 8, size * 8, enlarge(icon_pixels(size, samples=max(2, 128 // size)), 8)))


if __name__ == "__main__":
    main()
