#!/usr/bin/env python3
"""Writes the 512 x 256 logo the README's screenshots show, as a 24-bit BMP: colour running across,
fading to dark at the top and bottom edges.  Usage: screenshot-logo.py OUT.bmp"""
import colorsys
import struct
import sys

w, h = 512, 256
rows = bytearray()
for y in reversed(range(h)):  # a BMP stores its bottom row first
    fade = 1 - abs(y - h / 2) / (h / 2) * 0.8
    for x in range(w):
        r, g, b = colorsys.hsv_to_rgb(x / w * 0.8, 0.85, fade)
        rows += bytes((int(b * 255), int(g * 255), int(r * 255)))
header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
with open(sys.argv[1], "wb") as out:
    out.write(header + info + rows)
