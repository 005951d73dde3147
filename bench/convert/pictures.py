#!/usr/bin/python3
"""Writes game files that look like the real ones, for the PNG benchmarks: noise tells nothing of
how a PNG writer does, since no program compresses it. Deterministic; plain Python, no packages.

    pictures.py FOLDER          writes logo.raw, sky.raw, font.pc and screen.str (one screen) there
    pictures.py FOLDER --pack   also pack.str: 100 screens, each the screen moved sideways by a
                                different amount (wrapping), so no two are alike byte for byte

- logo.raw: 512 x 256, 24-bit: a title in large letters, filled with a worn gold gradient, with a
  dark rim and a soft glow, and an emblem of stone, on black (the key: black pixels only where
  the game leaves the logo out).
- sky.raw: 256 x 256, 24-bit: a blue gradient under clouds that wrap left to right.
- font.pc: 256 x 256, 32-bit: 96 glyphs in a grid, shaded from pale to deep gold in 24 steps, with
  black outlines; the mask is 255 on the letters and their outlines, 0 elsewhere (where the pixels
  are black too).
- screen.str: one 640 x 480 screen, 15-bit: a landscape of sky, hills and rocky ground.
"""
import math
import os
import random
import struct
import sys

# 5 x 7 glyphs of the printable ASCII letters used, one string of 35 bits per character.
GLYPHS = {
    "A": "01110100011000111111100011000110001", "B": "11110100011000111110100011000111110",
    "C": "01110100011000010000100001000101110", "D": "11110100011000110001100011000111110",
    "E": "11111100001000011110100001000011111", "F": "11111100001000011110100001000010000",
    "G": "01110100011000010111100011000101111", "H": "10001100011000111111100011000110001",
    "I": "01110001000010000100001000010001110", "J": "00111000100001000010000101001001100",
    "K": "10001100101010011000101001001010001", "L": "10000100001000010000100001000011111",
    "M": "10001110111010110101100011000110001", "N": "10001100011100110101100111000110001",
    "O": "01110100011000110001100011000101110", "P": "11110100011000111110100001000010000",
    "Q": "01110100011000110001101011001001101", "R": "11110100011000111110101001001010001",
    "S": "01111100001000001110000010000111110", "T": "11111001000010000100001000010000100",
    "U": "10001100011000110001100011000101110", "V": "10001100011000110001100010101000100",
    "W": "10001100011000110101101011010101010", "X": "10001100010101000100010101000110001",
    "Y": "10001100010101000100001000010000100", "Z": "11111000010001000100010001000011111",
    "0": "01110100011001110101110011000101110", "1": "00100011000010000100001000010001110",
    "2": "01110100010000100010001000100011111", "3": "11111000100010000010000011000101110",
    "4": "00010001100101010010111110001000010", "5": "11111100001111000001000011000101110",
    "6": "00110010001000011110100011000101110", "7": "11111000010001000100010000100001000",
    "8": "01110100011000101110100011000101110", "9": "01110100011000101111000010001001100",
    ".": "00000000000000000000000000110001100", ",": "00000000000000000000001100010001000",
    "!": "00100001000010000100001000000000100", "?": "01110100010000100010001000000000100",
    "-": "00000000000000011111000000000000000", "'": "00100001000100000000000000000000000",
    ":": "00000011000110000000011000110000000", "(": "00010001000100001000010000010000010",
    ")": "01000001000001000010000100010001000", "/": "00000000010001000100010001000000000",
}


def glyph_on(ch, gx, gy):
    """Whether the glyph's cell (gx, gy) of its 5 x 7 grid is set; outside the grid, no."""
    bits = GLYPHS.get(ch)
    if bits is None or not (0 <= gx < 5 and 0 <= gy < 7):
        return False
    return bits[gy * 5 + gx] == "1"


def glyph_cover(ch, u, v, round_corners=0.35):
    """Coverage 0..1 of a glyph at (u, v) in glyph cells (0..5, 0..7), cells with rounded joins,
    sampled 4 x 4 for smooth edges."""
    total = 0
    for sy in range(4):
        for sx in range(4):
            x = u + (sx + 0.5) / 4 * 0.25
            y = v + (sy + 0.5) / 4 * 0.25
            gx, gy = math.floor(x), math.floor(y)
            if glyph_on(ch, gx, gy):
                fx, fy = x - gx, y - gy
                # Round the outer corners of a cell whose neighbours are empty.
                inside = True
                for cx, cy, nx, ny in ((0, 0, -1, -1), (1, 0, 1, -1), (0, 1, -1, 1), (1, 1, 1, 1)):
                    if (not glyph_on(ch, gx + nx, gy) and not glyph_on(ch, gx, gy + ny)):
                        dx, dy = abs(fx - cx), abs(fy - cy)
                        if dx < round_corners and dy < round_corners:
                            if math.hypot(round_corners - dx, round_corners - dy) > round_corners:
                                inside = False
                if inside:
                    total += 1
    return total / 16


class ValueNoise:
    """Smooth value noise on a lattice, wrapping every `period` lattice steps in x when given."""

    def __init__(self, seed, period=None):
        rnd = random.Random(seed)
        self.table = [rnd.random() for _ in range(4096)]
        self.period = period

    def lattice(self, ix, iy):
        if self.period:
            ix %= self.period
        return self.table[(ix * 73856093 ^ iy * 19349663) & 4095]

    def at(self, x, y):
        ix, iy = math.floor(x), math.floor(y)
        fx, fy = x - ix, y - iy
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        a, b = self.lattice(ix, iy), self.lattice(ix + 1, iy)
        c, d = self.lattice(ix, iy + 1), self.lattice(ix + 1, iy + 1)
        return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy

    def fractal(self, x, y, octaves):
        value, scale, weight, total = 0.0, 1.0, 1.0, 0.0
        for _ in range(octaves):
            value += weight * self.at(x * scale, y * scale)
            total += weight
            scale *= 2
            weight *= 0.5
        return value / total


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(v + 0.5)


def logo():
    width, height = 512, 256
    rnd = random.Random(11)
    texture = ValueNoise(1)
    stone = ValueNoise(2)
    cover = [[0.0] * width for _ in range(height)]
    title, sub = "TOMB", "THE LOST CITY"
    # The title: 4 letters of 5 x 7 cells, 15 pixels a cell; the subtitle: 13 letters at 5 pixels.
    for text, cell, top, left in ((title, 15, 30, 150), (sub, 5, 160, 110)):
        for i, ch in enumerate(text):
            x0 = left + i * 6 * cell
            for y in range(top, top + 7 * cell):
                for x in range(x0, x0 + 5 * cell):
                    c = glyph_cover(ch, (x - x0) / cell, (y - top) / cell)
                    if c > cover[y][x]:
                        cover[y][x] = c
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            c = cover[y][x]
            # The rim: how much letter there is around, for a dark edge and a glow.
            near = 0.0
            for dx, dy in ((-3, 0), (3, 0), (0, -3), (0, 3), (-2, -2), (2, 2), (-2, 2), (2, -2)):
                xx, yy = x + dx, y + dy
                if 0 <= xx < width and 0 <= yy < height:
                    near += cover[yy][xx]
            near /= 8
            r = g = b = 0.0
            # The emblem: a disc of carved stone on the left.
            d = math.hypot(x - 85, y - 120)
            if d < 62:
                s = stone.fractal(x / 9, y / 9, 4)
                shade = 90 + 110 * s - 40 * max(0, (d - 50) / 12)
                ring = 1.0 if 40 < d < 44 else 0.0
                r, g, b = shade * 0.95 + 60 * ring, shade * 0.85 + 40 * ring, shade * 0.7
            if c > 0 or near > 0:
                t = texture.fractal(x / 6, y / 6, 3)
                band = (y % 105) / 105
                gold = 150 + 90 * math.cos(band * 3.3) + 40 * (t - 0.5)
                fr, fg, fb = gold, gold * 0.78, gold * 0.35
                glow = max(0.0, near - c) * 0.6
                r = r * (1 - c) + fr * c + 120 * glow
                g = g * (1 - c) + fg * c + 70 * glow
                b = b * (1 - c) + fb * c + 10 * glow
                if 0 < c < 1:  # the dark rim
                    r, g, b = r * 0.55, g * 0.55, b * 0.55
            if r or g or b:
                grain = rnd.randint(-3, 3)
                px = [clamp(r + grain), clamp(g + grain), clamp(b + grain)]
                if px == [0, 0, 0]:
                    px = [1, 1, 1]  # black is the key: drawn pixels never are
            else:
                px = [0, 0, 0]
            rows += bytes(px)
    return bytes(rows)


def sky():
    width = height = 256
    clouds = ValueNoise(3, period=8)
    rnd = random.Random(12)
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            # Clouds wrap: the noise repeats every 8 lattice steps across the 256 columns.
            n = 0.0
            weight, total = 1.0, 0.0
            for o in range(4):
                scale = 2 ** o
                clouds.period = 8 * scale
                n += weight * clouds.at(x / 32 * scale, y / 32 * scale)
                total += weight
                weight *= 0.5
            n /= total
            cloud = max(0.0, min(1.0, (n - 0.45) * 3))
            r0, g0, b0 = 60 + y * 0.35, 110 + y * 0.3, 200 + y * 0.15
            grain = rnd.randint(-2, 2)
            rows += bytes([clamp(r0 + (235 - r0) * cloud + grain), clamp(g0 + (235 - g0) * cloud + grain),
                           clamp(b0 + (240 - b0) * cloud + grain)])
    return bytes(rows)


def font():
    size = 256
    chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?-':()/" + "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?-':()/"[:50]
    cover = [[0.0] * size for _ in range(size)]
    # 16 columns of 16 pixels, 6 rows of 24: each glyph 10 x 14 (2 pixels a cell).
    for i, ch in enumerate(chars):
        left, top = (i % 16) * 16 + 3, (i // 16) * 24 + 4
        for y in range(top, top + 14):
            for x in range(left, left + 10):
                cover[y][x] = glyph_cover(ch, (x - left) / 2, (y - top) / 2, 0.3)
    pixels = bytearray()
    for y in range(size):
        for x in range(size):
            c = cover[y][x]
            outline = any(0 <= y + dy < size and 0 <= x + dx < size and cover[y + dy][x + dx] > 0.5
                          for dy in (-1, 0, 1) for dx in (-1, 0, 1))
            if c > 0.5:
                step = min(23, int(((y % 24) - 4) / 14 * 24)) if (y % 24) >= 4 else 0
                shade = 255 - step * 6
                pixels += bytes([clamp(shade * 0.45), clamp(shade * 0.85), shade, 255])  # blue, green, red, mask
            elif outline:
                pixels += bytes([0, 0, 0, 255])
            else:
                pixels += bytes([0, 0, 0, 0])
    return bytes(pixels)


def screen():
    width, height = 640, 480
    hills = ValueNoise(4)
    ground = ValueNoise(5)
    sky_noise = ValueNoise(6)
    rnd = random.Random(13)
    words = bytearray()
    for y in range(height):
        for x in range(width):
            ridge = 200 + 90 * hills.fractal(x / 80, 0.5, 4)
            far = 260 + 60 * hills.fractal(x / 40, 7.5, 3)
            if y < ridge:
                n = sky_noise.fractal(x / 60, y / 30, 3)
                r, g, b = 90 + y * 0.3 + 60 * n, 120 + y * 0.25 + 50 * n, 190 + 40 * n
            elif y < far:
                n = hills.fractal(x / 15, y / 15, 3)
                r, g, b = 70 + 50 * n, 90 + 40 * n, 110 + 30 * n
            else:
                n = ground.fractal(x / 12, y / 12, 5)
                depth = (y - far) / (height - far + 1)
                r, g, b = 90 + 100 * n - 30 * depth, 70 + 80 * n - 20 * depth, 45 + 50 * n - 10 * depth
            # Grain in each channel apart, as a photographed or rendered scene has.
            red, green, blue = (clamp(v + rnd.randint(-6, 6)) >> 3 for v in (r, g, b))
            words += struct.pack("<H", (red << 10) | (green << 5) | blue)
    return bytes(words)


def pack(one_screen, screens=100):
    """The screen repeated, each copy moved sideways by another number of pixels."""
    row_bytes = 640 * 2
    out = bytearray()
    for k in range(screens):
        shift = (k * 37) % 640 * 2
        for y in range(480):
            row = one_screen[y * row_bytes:(y + 1) * row_bytes]
            out += row[shift:] + row[:shift]
    return bytes(out)


def main():
    args = [a for a in sys.argv[1:] if a != "--pack"]
    folder = args[0] if args else "."
    os.makedirs(folder, exist_ok=True)
    made = {}
    for name, make in (("logo.raw", logo), ("sky.raw", sky), ("font.pc", font), ("screen.str", screen)):
        made[name] = make()
        with open(os.path.join(folder, name), "wb") as f:
            f.write(made[name])
    if "--pack" in sys.argv[1:]:
        with open(os.path.join(folder, "pack.str"), "wb") as f:
            f.write(pack(made["screen.str"]))


if __name__ == "__main__":
    main()
