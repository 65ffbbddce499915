#!/usr/bin/python3
"""Draws Halora's program icon: res/Halora.ico (16 x 16), PNGs for Linux and
the installer's wizard picture.

The picture is a small copy of the strip itself: a rounded white column in a
thin yellow frame, half filled from the bottom with the same greens that the
core paints, lighter on the left and darker on the right. Rounded edges are
anti-aliased through the alpha channel; the corners are transparent.

The file holds one image, 32 bits per pixel with alpha: a 40-byte
BITMAPINFOHEADER (height doubled for the mask), 1024 bytes of BGRA rows
bottom-up and a 64-byte AND mask, 1128 bytes in all. Every value is computed
with integers, so the same bytes come out on every run.

The same design, scaled by whole numbers, gives the PNG icons of the Linux
package: 16, 32, 48, 64, 128 and 256 pixels square, RGBA, in the folders of
the hicolor icon theme.

The wizard's welcome and finish pages show the same strip, tall as the real
one is, on a pale ground: a 164 x 314 BMP, 24 bits per pixel, bottom-up.

    make_icon.py                 write res/Halora.ico
    make_icon.py --check         exit 1 if res/Halora.ico is not what would be written
    make_icon.py --hicolor DIR   write DIR/<n>x<n>/apps/halora.png for every size
    make_icon.py --wizard FILE   write the wizard picture to FILE
"""

import argparse
import os
import struct
import sys
import zlib

SIZE = 16                   # the design's size; the Windows icon's size
PNG_SIZES = (16, 32, 48, 64, 128, 256)
SUB = 8  # samples per pixel along each axis, for the anti-aliased edges

FRAME = (213, 211, 48)      # the strip's frame colour 0x30D3D5, as R, G, B
PAPER = (255, 255, 255)     # the empty part of the column
# The core's band colours, lightest first; the icon's eight inner columns
# take every other shade from the light side to the dark side.
GREENS = [
    (60, 184, 120), (55, 179, 116), (50, 172, 109), (42, 164, 100),
    (34, 153, 92), (26, 144, 83), (11, 126, 65), (0, 114, 54),
]
LEVEL_ROW = 7               # first green row inside the frame
HIGHLIGHT = 40              # how much the top green row is lightened, of 255

# Rounded rectangles in pixel units: left, top, right, bottom, corner radius.
OUTER = (3, 0, 13, 16, 3.5)
INNER = (4, 1, 12, 15, 2.5)

# The wizard picture: the strip 40 x 240 pixels in the middle, a frame of 4,
# eight green columns of 4 pixels, filled a little over half.
WIZARD_SIZE = (164, 314)
WIZARD_OUTER = (62, 37, 102, 277, 10)
WIZARD_INNER = (66, 41, 98, 273, 6)
WIZARD_LEVEL_ROW = 140
WIZARD_GROUND = (236, 244, 238)  # a pale green-grey, so that the white column shows


def inside(rect, sx, sy, scale=1):
    """True if the sample at (sx, sy), in 1/(2*SUB) pixel units, lies in rect
    drawn scale times the design's size.

    Samples sit at the centres of the SUB x SUB sub-cells of each pixel, so
    all arithmetic is on integers scaled by 2*SUB.
    """
    k = 2 * SUB
    left, top, right, bottom, radius = (round(v * k * scale) for v in rect)
    if not (left <= sx <= right and top <= sy <= bottom):
        return False
    cx = min(max(sx, left + radius), right - radius)
    cy = min(max(sy, top + radius), bottom - radius)
    dx, dy = sx - cx, sy - cy
    return dx * dx + dy * dy <= radius * radius


def coverage(rect, px, py, scale=1):
    """Number of the SUB*SUB samples of pixel (px, py) inside rect."""
    # The rounded rectangle is convex: a pixel whose four corners lie inside
    # it lies inside whole. Only pixels on its rim are sampled.
    k = 2 * SUB
    x0, y0, x1, y1 = px * k, py * k, (px + 1) * k, (py + 1) * k
    if all(inside(rect, x, y, scale) for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1))):
        return SUB * SUB
    n = 0
    for j in range(SUB):
        for i in range(SUB):
            sx = (px * SUB + i) * 2 + 1
            sy = (py * SUB + j) * 2 + 1
            if inside(rect, sx, sy, scale):
                n += 1
    return n


def mix(a, b, wa, total):
    """a weighted wa/total against b, rounded to the nearest integer."""
    return tuple((x * wa + y * (total - wa) + total // 2) // total
                 for x, y in zip(a, b))


def content(px, py, inner=INNER, level_row=LEVEL_ROW, column_width=1):
    """Colour of the column's inside at pixel (px, py): paper above the
    level row, below it the greens in columns of column_width pixels."""
    if py < level_row:
        return PAPER
    col = min(max((px - inner[0]) // column_width, 0), len(GREENS) - 1)
    green = GREENS[col]
    if py == level_row:
        green = mix(PAPER, green, HIGHLIGHT, 255)
    return green


def render(width, height, outer_rect, inner_rect, scale, colour_at):
    """Rows top-down of (r, g, b, a) tuples, straight (not premultiplied)
    alpha: the rounded strip of outer_rect with the content colour_at(px, py)
    inside inner_rect, both drawn scale times their size."""
    total = SUB * SUB
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            outer = coverage(outer_rect, px, py, scale)
            if outer == 0:
                row.append((0, 0, 0, 0))
                continue
            inner = coverage(inner_rect, px, py, scale)
            # Of the covered part, the inner share shows the content and the
            # rest is frame; the alpha is the outer coverage.
            rgb = mix(colour_at(px, py), FRAME, inner, outer)
            alpha = (outer * 255 + total // 2) // total
            row.append(rgb + (alpha,))
        rows.append(row)
    return rows


def draw(size=SIZE):
    """The icon size pixels square (a whole multiple of the design's size)."""
    scale = size // SIZE
    assert scale * SIZE == size, size
    return render(size, size, OUTER, INNER, scale,
                  lambda px, py: content(px // scale, py // scale))


def draw_wizard():
    """The wizard picture, on its ground: rows top-down of (r, g, b)."""
    width, height = WIZARD_SIZE
    column_width = (WIZARD_INNER[2] - WIZARD_INNER[0]) // len(GREENS)
    rows = render(width, height, WIZARD_OUTER, WIZARD_INNER, 1,
                  lambda px, py: content(px, py, WIZARD_INNER, WIZARD_LEVEL_ROW, column_width))
    return [[mix(rgb, WIZARD_GROUND, a, 255) for *rgb, a in row] for row in rows]


def bmp_bytes(rows):
    """A 24-bit BMP of the rows: BGR, bottom-up, rows padded to 4 bytes."""
    height, width = len(rows), len(rows[0])
    pad = b'\0' * (-width * 3 % 4)
    pixels = b''.join(bytes(v for r, g, b in row for v in (b, g, r)) + pad
                      for row in reversed(rows))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def icon_bytes(rows):
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
        bits = 0
        for px, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 0x80000000 >> px
        mask += struct.pack('>I', bits)  # 16 bits used, padded to 32
    header = struct.pack('<IiiHHIIiiII',
                         40, SIZE, SIZE * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    image = header + bytes(colour) + bytes(mask)
    assert len(image) == 1128, len(image)
    icondir = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 32, len(image),
                        6 + 16)
    return icondir + entry + image


def png_bytes(rows):
    """A PNG of the rows: 8-bit RGBA, no filter, no time or text chunks."""
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data)))
    height, width = len(rows), len(rows[0])
    raw = b''.join(b'\0' + bytes(v for pixel in row for v in pixel) for row in rows)
    return (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9))
            + chunk(b'IEND', b''))


def write_hicolor(folder):
    for size in PNG_SIZES:
        path = os.path.join(folder, f'{size}x{size}', 'apps', 'halora.png')
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = png_bytes(draw(size))
        with open(path, 'wb') as f:
            f.write(data)
        print(f'wrote {path} ({len(data)} bytes)')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, os.pardir, 'res', 'Halora.ico')
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--check', action='store_true',
                        help='compare with the existing file instead of writing it')
    parser.add_argument('-o', '--output', default=os.path.normpath(default),
                        help='the .ico file (default: %(default)s)')
    parser.add_argument('--hicolor', metavar='DIR',
                        help='write the PNG icons into the hicolor folders under DIR')
    parser.add_argument('--wizard', metavar='FILE',
                        help="write the installer wizard's picture (BMP) to FILE")
    args = parser.parse_args()

    if args.hicolor:
        write_hicolor(args.hicolor)
        return 0
    if args.wizard:
        data = bmp_bytes(draw_wizard())
        with open(args.wizard, 'wb') as f:
            f.write(data)
        print(f'wrote {args.wizard} ({len(data)} bytes)')
        return 0

    data = icon_bytes(draw())
    if args.check:
        try:
            with open(args.output, 'rb') as f:
                existing = f.read()
        except OSError as e:
            print(f'{args.output}: {e.strerror}', file=sys.stderr)
            return 1
        if existing != data:
            print(f'{args.output} differs from what {os.path.basename(__file__)} '
                  f'draws ({len(existing)} bytes, expected {len(data)}); '
                  'run it to write the icon again', file=sys.stderr)
            return 1
        print(f'{args.output}: up to date')
        return 0
    with open(args.output, 'wb') as f:
        f.write(data)
    print(f'wrote {args.output} ({len(data)} bytes)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
