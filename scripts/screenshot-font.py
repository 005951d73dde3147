#!/usr/bin/env python3
"""Draws a sample font like the game's default one, for the pictures of docs/fonts.md: each of
the 106 glyph cells of image/kinds/font_cells.cpp (read from that source, so the picture follows
the table) holds its character in white with a dark shadow, the accent cells their accents, the
four special cells their letters (c cedilla, dotless i, inverted question and exclamation marks)
and the button glyphs a rounded box with their byte. To show the marks of the view aid, the cell
of byte 31 is left empty and two pixels are drawn one right of the widest button glyph's cell.
Writes a 256 x 256 PNG with alpha (the font's mask) through ImageMagick.

Usage: screenshot-font.py FONT_CELLS_CPP OUT.png"""
import re
import subprocess
import sys

source, out = sys.argv[1], sys.argv[2]
cells = [tuple(int(v) for v in m.groups()) for m in re.finditer(
    r"\{\.x = (\d+), \.y = (\d+), \.width = (\d+), \.height = (\d+), \.yOffset = (-?\d+)", open(source).read())]
if len(cells) != 106:
    sys.exit(f"screenshot-font: found {len(cells)} cells in {source}, not 106")


def byte_of(index):
    return index + 33 if index < 94 else index - 94 + 20


# What the sample draws for the cells whose character is not the glyph the game shows there.
special = {"{": "ç", "|": "ı", "}": "¿", "~": "¡", "^": "¨", "]": "ˆ", "[": "`", "\\": "´", "_": "˜"}
accents = "^][\\_"


def literal(text):
    # ImageMagick reads a leading @ as a file name and % as the start of an escape.
    return text.replace("%", "%%").replace("@", "\\@")


args = ["convert", "-size", "256x256", "xc:none", "-font", "DejaVu-Sans-Bold"]
for index, (x, y, w, h, y_offset) in enumerate(cells):
    byte = byte_of(index)
    if byte == 31:
        continue
    glyph = ["(", "-size", f"{w}x{h}", "xc:none"]
    if byte < 32:
        # A button glyph: a box with its byte in it.
        glyph += ["-fill", "none", "-stroke", "white", "-strokewidth", "1",
                  "-draw", f"roundrectangle 0,0 {w - 1},{h - 1} 3,3", "-stroke", "none", "-fill", "white",
                  "-pointsize", "8", "-gravity", "center", "-annotate", "+0+0", str(byte), "-gravity", "northwest"]
    else:
        char = chr(byte)
        text = special.get(char, char)
        size = 11 if char in accents else 13.5
        # The baseline lies -yOffset rows below the cell's top; accents sit at the cell's top.
        base = 9 if char in accents else -y_offset
        for colour, shift in (("#202020", 1), ("white", 0)):
            glyph += ["-fill", colour, "-pointsize", str(size), "-annotate", f"+{shift}+{base + shift}", literal(text)]
    glyph += [")", "-geometry", f"+{x}+{y}", "-composite"]
    args += glyph
# A glyph drawn a pixel past its cell: the game never shows these two.
args += ["-fill", "white", "-draw", "point 41,6", "-draw", "point 41,7", "PNG32:" + out]
subprocess.run(args, check=True)
