#!/usr/bin/env python3
"""Draws the program's icons from the pixel tables below and writes them as 16-colour .ico files.

    python3 resources/make_icons.py           # writes resources/notice.ico and application.ico
    python3 resources/make_icons.py --check   # exit status 1 when a written file differs

notice.ico (icon 103): the information sign of the notices, a dark blue disc with a white
lower-case "i". In the 32 x 32 image the disc covers columns 10 to 20 and rows 9 to 19: the
icon label draws the icon 7 pixels left of and 6 above its corner, which puts the disc at
columns and rows 3 to 13 of the label. application.ico: a padlock.

Both icons come in 16, 32, 48 and 64 pixels, the padlock in 24 too, so that the system finds
the size it asks for at 96, 144 and 192 DPI (a small icon is 16, 24 or 32 pixels there, a large
one 32, 48 or 64) instead of stretching a smaller picture; the notice is only ever drawn at the
large size. The pictures up to 32 pixels are hand-set tables; the larger ones are drawn from
the shapes below, which for the disc give exactly the 11-pixel table
again. In every large notice image the disc keeps its place relative to the image's size (the
32-pixel place times size / 32), where the icon label, which scales its offsets the same way,
expects it.
"""

import struct
import sys
from pathlib import Path

# The standard 16-colour palette (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# Pixel letters: '.' transparent, others palette indices.
COLOURS = {'K': 0, 'O': 3, 'B': 4, 'S': 7, 'G': 8, 'Y': 11, 'W': 15}

INFORMATION_DISC = [
    "...BBBBB...",
    "..BBBBBBB..",
    ".BBBBWBBBB.",
    "BBBBBBBBBBB",
    "BBBBWWBBBBB",
    "BBBBBWBBBBB",
    "BBBBBWBBBBB",
    "BBBBBWBBBBB",
    ".BBBWWWBBB.",
    "..BBBBBBB..",
    "...BBBBB...",
]

PADLOCK_32 = [
    "................................",
    "................................",
    "...........GGGGGGGGG............",
    ".........GGSSSSSSSSSGG..........",
    "........GSSGGGGGGGGGSSG.........",
    ".......GSSG.........GSSG........",
    ".......GSG...........GSG........",
    "......GSSG...........GSSG.......",
    "......GSG.............GSG.......",
    "......GSG.............GSG.......",
    "......GSG.............GSG.......",
    "......GSG.............GSG.......",
    "......GSG.............GSG.......",
    "......GSG.............GSG.......",
    "....KKKKKKKKKKKKKKKKKKKKKKKK....",
    "....KYYYYYYYYYYYYYYYYYYYYYYK....",
    "....KYWWWWWWWWWWWWWWWWWWWWOK....",
    "....KYWYYYYYYYYYYYYYYYYYYYOK....",
    "....KYWYYYYYYYYKKKYYYYYYYYOK....",
    "....KYWYYYYYYYKKKKKYYYYYYYOK....",
    "....KYWYYYYYYYKKKKKYYYYYYYOK....",
    "....KYWYYYYYYYYKKKYYYYYYYYOK....",
    "....KYWYYYYYYYYKKKYYYYYYYYOK....",
    "....KYWYYYYYYYYKKKYYYYYYYYOK....",
    "....KYWYYYYYYYKKKKKYYYYYYYOK....",
    "....KYWYYYYYYYYYYYYYYYYYYYOK....",
    "....KYWYYYYYYYYYYYYYYYYYYYOK....",
    "....KYOOOOOOOOOOOOOOOOOOOOOK....",
    "....KOOOOOOOOOOOOOOOOOOOOOOK....",
    "....KKKKKKKKKKKKKKKKKKKKKKKK....",
    "................................",
    "................................",
]

PADLOCK_16 = [
    "................",
    ".....GGGGGG.....",
    "....GSSSSSSG....",
    "...GSG....GSG...",
    "...GS......SG...",
    "...GS......SG...",
    "...GS......SG...",
    "..KKKKKKKKKKKK..",
    "..KYWWWWWWWWOK..",
    "..KYWYYKKYYYOK..",
    "..KYWYYKKYYYOK..",
    "..KYWYYYKYYYOK..",
    "..KYWYYYKYYYOK..",
    "..KYOOOOOOOOOK..",
    "..KKKKKKKKKKKK..",
    "................",
]


# The small icon at 144 DPI (title bars, the taskbar).
PADLOCK_24 = [
    "........................",
    ".........GGGGGG.........",
    ".......GGSSSSSSGG.......",
    "......GSSGGGGGGSSG......",
    ".....GSSG......GSSG.....",
    ".....GSG........GSG.....",
    ".....GSG........GSG.....",
    ".....GSG........GSG.....",
    ".....GSG........GSG.....",
    ".....GSG........GSG.....",
    "...KKKKKKKKKKKKKKKKKK...",
    "...KYYYYYYYYYYYYYYYYK...",
    "...KYWWWWWWWWWWWWWWOK...",
    "...KYWYYYYYKKYYYYYYOK...",
    "...KYWYYYYKKKKYYYYYOK...",
    "...KYWYYYYKKKKYYYYYOK...",
    "...KYWYYYYYKKYYYYYYOK...",
    "...KYWYYYYYKKYYYYYYOK...",
    "...KYWYYYYYYYYYYYYYOK...",
    "...KYOOOOOOOOOOOOOOOK...",
    "...KOOOOOOOOOOOOOOOOK...",
    "...KKKKKKKKKKKKKKKKKK...",
    "........................",
    "........................",
]


# The information sign as shapes on an 11 x 11 grid, scaled to any disc diameter: the disc is
# every pixel whose centre lies inside the circle; the "i" is every pixel whose centre falls
# into one of these rectangles (left, top, right, bottom in grid cells).
INFORMATION_LETTER = [
    (5, 2, 6, 3),  # the dot
    (4, 4, 6, 5),  # the serif at the top of the stem
    (5, 4, 6, 9),  # the stem
    (4, 8, 7, 9),  # the foot
]


def inside_rectangles(rectangles, x, y):
    return any(left <= x < right and top <= y < bottom for left, top, right, bottom in rectangles)


def information_disc(diameter):
    """The information sign, diameter x diameter pixels."""
    unit = diameter / 11
    radius = diameter / 2
    rows = []
    for py in range(diameter):
        row = ''
        for px in range(diameter):
            cx, cy = px + 0.5, py + 0.5
            if (cx - radius) ** 2 + (cy - radius) ** 2 > radius ** 2:
                row += '.'
            elif inside_rectangles(INFORMATION_LETTER, cx / unit, cy / unit):
                row += 'W'
            else:
                row += 'B'
        rows.append(row)
    return rows


def notice_image(size):
    """A large notice image: the disc where the 32-pixel image has it, scaled by size / 32."""
    diameter = round(11 * size / 32)
    return place(information_disc(diameter), size, round(10 * size / 32), round(9 * size / 32))


def padlock(size):
    """The padlock of PADLOCK_32 as shapes, drawn at size x size (for 48 pixels and more)."""
    unit = size / 32
    line = max(1, int(unit))  # outline, highlight and shade thickness: 1 at 48, 2 at 64
    body = (4 * unit, 14 * unit, 28 * unit, 30 * unit)
    centre_x, arc_y = 16 * unit, 11 * unit
    outer, inner = 10 * unit, 7 * unit
    keyhole_y, keyhole_radius = 19.5 * unit, 2.5 * unit
    slot = (14.5 * unit, 19.5 * unit, 17.5 * unit, 25 * unit)
    rows = []
    for py in range(size):
        row = ''
        for px in range(size):
            x, y = px + 0.5, py + 0.5
            left, top, right, bottom = body
            if left <= x < right and top <= y < bottom:
                from_edge = min(x - left, right - x, y - top, bottom - y)
                in_keyhole = ((x - centre_x) ** 2 + (y - keyhole_y) ** 2 <= keyhole_radius ** 2
                              or inside_rectangles([slot], x, y))
                if from_edge < line or in_keyhole:
                    row += 'K'
                elif from_edge < 2 * line:
                    row += 'Y'
                elif right - x < 3 * line or bottom - y < 4 * line:
                    row += 'O'
                elif x - left < 3 * line or y - top < 3 * line:
                    row += 'W'
                else:
                    row += 'Y'
                continue
            # The shackle: a half ring above arc_y, two straight legs from there into the body.
            if y >= top:
                row += '.'
                continue
            distance = abs(x - centre_x) if y > arc_y else ((x - centre_x) ** 2 +
                                                             (y - arc_y) ** 2) ** 0.5
            if inner <= distance <= outer:
                row += 'G' if distance < inner + line or distance > outer - line else 'S'
            else:
                row += '.'
        rows.append(row)
    return rows


def place(table, size, left, top):
    """A size x size image, transparent but for table with its top-left corner at (left, top)."""
    rows = [['.'] * size for _ in range(size)]
    for y, line in enumerate(table):
        for x, letter in enumerate(line):
            rows[top + y][left + x] = letter
    return [''.join(row) for row in rows]


def check_square(rows, size):
    assert len(rows) == size and all(len(row) == size for row in rows), "image is not square"
    assert all(letter == '.' or letter in COLOURS for row in rows for letter in row)


def image_data(rows):
    """BITMAPINFOHEADER, palette, 4-bit colour rows and 1-bit mask rows, both bottom-up."""
    size = len(rows)
    colour_row_bytes = (size * 4 + 31) // 32 * 4
    mask_row_bytes = (size + 31) // 32 * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        indices = [0 if letter == '.' else COLOURS[letter] for letter in row]
        packed = bytearray((indices[x] << 4) | indices[x + 1] for x in range(0, size, 2))
        colour += packed + bytes(colour_row_bytes - len(packed))
        bits = bytearray(mask_row_bytes)
        for x, letter in enumerate(row):
            if letter == '.':
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, len(colour) + len(mask),
                         0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    return header + palette + bytes(colour) + bytes(mask)


def icon_file(images):
    """An .ico holding the given square images."""
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b''
    blobs = b''
    for rows in images:
        size = len(rows)
        check_square(rows, size)
        data = image_data(rows)
        entries += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
        blobs += data
    return directory + entries + blobs


def icons():
    assert information_disc(11) == INFORMATION_DISC, "the disc's shapes no longer give its table"
    notice = [place(INFORMATION_DISC, 32, 10, 9), place(INFORMATION_DISC, 16, 2, 2),
              notice_image(48), notice_image(64)]
    application = [PADLOCK_32, PADLOCK_16, PADLOCK_24, padlock(48), padlock(64)]
    return {'notice.ico': icon_file(notice), 'application.ico': icon_file(application)}


def main():
    folder = Path(__file__).resolve().parent
    check = '--check' in sys.argv[1:]
    status = 0
    for name, data in icons().items():
        path = folder / name
        if check:
            if not path.exists() or path.read_bytes() != data:
                print(f'make_icons: {path} is not what the pixel tables give', file=sys.stderr)
                status = 1
        else:
            path.write_bytes(data)
    return status


if __name__ == '__main__':
    sys.exit(main())
