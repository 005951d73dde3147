#!/usr/bin/env python3
"""Writes the program's pictures: the 32 x 32, 16-colour application icon as XPM
(mainicon.xpm, built into the program) and as a Windows icon (mainicon.ico, the executable's
MAINICON resource), the same picture as PNGs for the desktop's hicolor icon theme
(icons/hicolor/NxN/apps/vorlane.png), and the 13 x 17 help button glyph (help_glyph.xpm, and
help_glyph.bmp for the Windows program's resources). Run it
from this folder; its output is kept in the repository."""

import os
import struct
import zlib

# The 16-colour palette: one character per colour.
PALETTE = {
    "k": "#000000", "m": "#800000", "g": "#008000", "o": "#808000",
    "n": "#000080", "p": "#800080", "t": "#008080", "s": "#C0C0C0",
    "d": "#808080", "r": "#FF0000", "l": "#00FF00", "y": "#FFFF00",
    "b": "#0000FF", "f": "#FF00FF", "a": "#00FFFF", "w": "#FFFFFF",
}


def write_xpm(path, name, rows, colours):
    used = sorted({c for row in rows for c in row})
    lines = ["/* XPM */", f"static const char *{name}[] = {{",
             f'"{len(rows[0])} {len(rows)} {len(used)} 1",']
    lines += [f'"{c} c {colours[c]}",' for c in used]
    lines += [f'"{row}",' for row in rows[:-1]] + [f'"{rows[-1]}"', "};", ""]
    with open(path, "w") as out:
        out.write("\n".join(lines))


def main_icon():
    size = 32
    px = [["s"] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            if x in (0, size - 1) or y in (0, size - 1):
                px[y][x] = "k"            # outer frame
            elif x in (1, 2) or y in (1, 2) or x in (29, 30) or y in (29, 30):
                px[y][x] = "o"            # picture frame
            elif y < 16:
                px[y][x] = "n" if y < 9 else "b"   # night sky fading to blue
            else:
                px[y][x] = "t"            # water
    # Sun
    for y in range(4, 11):
        for x in range(20, 27):
            if (x - 23) ** 2 + (y - 7) ** 2 <= 9:
                px[y][x] = "y"
    # Stepped pyramid rising out of the water
    for step in range(6):
        top = 11 + step * 2
        for y in range(top, top + 2):
            for x in range(12 - step * 2, 20 + step * 2):
                if 3 <= x <= 28 and y <= 28:
                    px[y][x] = "d" if step % 2 else "s"
    # Doorway
    for y in range(23, 29):
        for x in range(14, 18):
            px[y][x] = "k"
    return ["".join(row) for row in px]


def help_glyph():
    # '.' light blue sky, 'p' dark purple ground (transparent: it is the bottom-left colour),
    # 'b' the bright blue curl.
    rows = [
        ".............",
        ".............",
        ".............",
        ".............",
        ".............",
        "ppppppppppppp",
        "pppppbbbbpppp",
        "ppppbbppbbppp",
        "pppbbppppbbpp",
        "pppbbppppbbpp",
        "pppppppbbbppp",
        "ppppppbbppppp",
        "ppppppbbppppp",
        "ppppppbbppppp",
        "ppppppppppppp",
        "ppppppbbppppp",
        "ppppppppppppp",
    ]
    return rows


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def resample(rows, size):
    """Area-weighted scaling of a square picture to size x size (RGB tuples): each target pixel
    averages the source pixels it covers, so whole multiples stay crisp and 16 or 48 stay even."""
    n = len(rows)
    pixels = [[rgb(PALETTE[c]) for c in row] for row in rows]

    def weights(i):
        # Source cells [i * n / size, (i + 1) * n / size) with their overlap, in units of 1/size.
        lo, hi = i * n, (i + 1) * n
        return [(s, min(hi, (s + 1) * size) - max(lo, s * size))
                for s in range(lo // size, min(n, -(-hi // size)))
                if min(hi, (s + 1) * size) > max(lo, s * size)]

    out = []
    for y in range(size):
        row = []
        wy = weights(y)
        for x in range(size):
            wx = weights(x)
            total = sum(a * b for _, a in wy for _, b in wx)
            acc = [0, 0, 0]
            for sy, a in wy:
                for sx, b in wx:
                    for k in range(3):
                        acc[k] += pixels[sy][sx][k] * a * b
            row.append(tuple((v + total // 2) // total for v in acc))
        out.append(row)
    return out


def write_png(path, image):
    height, width = len(image), len(image[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in image)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(png)


def write_bmp(path, rows, colours):
    """A 24-bit BMP of the picture, bottom row first, each row filled to 4 bytes: the Windows
    program's resource of the help glyph."""
    width, height = len(rows[0]), len(rows)
    stride = (width * 3 + 3) // 4 * 4
    pixels = b""
    for row in reversed(rows):
        line = b"".join(bytes(reversed(rgb(colours[c]))) for c in row)
        pixels += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def write_ico(path, rows):
    """A single 32 x 32 image in 16 colours: a 4-bit BMP (height doubled for the AND mask, which
    is all zero: every pixel opaque) inside an icon directory."""
    keys = list(PALETTE)
    size = len(rows)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in (rgb(PALETTE[k]) for k in keys))
    xor = b""
    for row in reversed(rows):  # bottom row first
        indices = [keys.index(c) for c in row]
        xor += bytes(indices[i] << 4 | indices[i + 1] for i in range(0, size, 2))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = header + table + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 22)
    with open(path, "wb") as out:
        out.write(directory + image)


ICON_SIZES = (16, 32, 48, 64, 128, 256)

if __name__ == "__main__":
    icon = main_icon()
    write_xpm("mainicon.xpm", "mainicon", icon, PALETTE)
    write_ico("mainicon.ico", icon)
    for size in ICON_SIZES:
        write_png(f"icons/hicolor/{size}x{size}/apps/vorlane.png", resample(icon, size))
    glyph_colours = {".": "#A6CAF0", "p": "#400040", "b": "#0060FF"}
    write_xpm("help_glyph.xpm", "help_glyph", help_glyph(), glyph_colours)
    write_bmp("help_glyph.bmp", help_glyph(), glyph_colours)
