#!/usr/bin/env python3
"""Writes the program's two pictures as XPM files: the 32 x 32, 16-colour application icon
(mainicon.xpm) and the 13 x 17 help button glyph (help_glyph.xpm). Run it from this folder;
its output is kept in the repository."""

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


if __name__ == "__main__":
    write_xpm("mainicon.xpm", "mainicon", main_icon(), PALETTE)
    write_xpm("help_glyph.xpm", "help_glyph", help_glyph(),
              {".": "#A6CAF0", "p": "#400040", "b": "#0060FF"})
