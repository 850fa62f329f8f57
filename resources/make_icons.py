#!/usr/bin/env python3
"""Draws the program's icons from the pixel tables below and writes them as 16-colour .ico files.

    python3 resources/make_icons.py           # writes resources/notice.ico and application.ico
    python3 resources/make_icons.py --check   # exit status 1 when a written file differs

notice.ico (icon 103): the information sign of the notices, a dark blue disc with a white
lower-case "i". In the 32 x 32 image the disc covers columns 10 to 20 and rows 9 to 19: the
icon label draws the icon 7 pixels left of and 6 above its corner, which puts the disc at
columns and rows 3 to 13 of the label. application.ico: a padlock.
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
    notice = [place(INFORMATION_DISC, 32, 10, 9), place(INFORMATION_DISC, 16, 2, 2)]
    application = [PADLOCK_32, PADLOCK_16]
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
