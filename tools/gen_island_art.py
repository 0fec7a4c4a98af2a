#!/usr/bin/env python3
"""Draws the island's ground atlas and rock atlas as SVG (run from the repository root).

Ground atlas: 8 x 5 cells of 16 px; the thirteen grass cells the streamer paints are at
(2,1) (1,2) (2,2) (3,2) (4,2) (5,2) (6,2) (2,3) (3,3) (5,3) (7,3) (1,4) (2,4).
Props atlas: graves at y 256, x 688 to 752 (16 x 16); rocks in 32 x 32 regions, x by stage (784 Big, 816 Medium, 848 Small; iron 896, 928, 960),
y by mineral (464 stone, 336 silver and iron, 368 coal, 432 gold, 400 diamond).
"""
import random

INK = "#1C1A26"
GRASS_CELLS = [(2, 1), (1, 2), (2, 2), (3, 2), (4, 2), (5, 2), (6, 2), (2, 3), (3, 3), (5, 3), (7, 3), (1, 4), (2, 4)]


def grass_atlas():
    rnd = random.Random(7)
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="128" height="80" viewBox="0 0 128 80">']
    for i, (cx, cy) in enumerate(GRASS_CELLS):
        x0, y0 = cx * 16, cy * 16
        parts.append(f'<rect x="{x0}" y="{y0}" width="16" height="16" fill="#6FAF4E"/>')
        # tufts and specks: a few per cell, more on some variants
        for _ in range(2 + i % 4):
            tx, ty = x0 + rnd.randint(1, 13), y0 + rnd.randint(2, 13)
            parts.append(f'<path d="M{tx} {ty + 2} L{tx + 1} {ty} L{tx + 2} {ty + 2} Z" fill="#5A9A3E"/>')
        for _ in range(1 + i % 3):
            sx, sy = x0 + rnd.randint(0, 15), y0 + rnd.randint(0, 15)
            parts.append(f'<rect x="{sx}" y="{sy}" width="1" height="1" fill="#86C463"/>')
        if i % 5 == 3:
            fx, fy = x0 + rnd.randint(3, 11), y0 + rnd.randint(3, 11)
            parts.append(f'<rect x="{fx}" y="{fy}" width="2" height="2" fill="#F4F1E8"/>')
            parts.append(f'<rect x="{fx}" y="{fy}" width="1" height="1" fill="#E8C547"/>')
    parts.append('</svg>')
    return "\n".join(parts)


MINERALS = {
    "stone": (464, None),
    "silver": (336, "#DDE6F5"),
    "coal": (368, "#2A2833"),
    "diamond": (400, "#5CE1F0"),
    "gold": (432, "#F2C12E"),
}
STAGES = [(784, 13.0, 11.0), (816, 10.5, 9.0), (848, 8.0, 7.0)]
IRON_X = [896, 928, 960]


def rock(x0, y0, rx, ry, fleck, seed):
    rnd = random.Random(seed)
    cx, base = x0 + 16, y0 + 29
    top = base - 2 * ry
    d = (f"M{cx - rx:.1f} {base - 0.5:.1f} L{cx - rx + 1:.1f} {top + ry * 0.6:.1f} L{cx - rx * 0.35:.1f} {top + 0.5:.1f} "
         f"L{cx + rx * 0.45:.1f} {top + 1.5:.1f} L{cx + rx:.1f} {top + ry * 0.8:.1f} L{cx + rx - 0.5:.1f} {base - 0.5:.1f} Z")
    out = [f'<path d="{d}" fill="#8A8A96" stroke="{INK}" stroke-linejoin="round"/>',
           f'<path d="M{cx - rx * 0.3:.1f} {top + 2:.1f} L{cx + rx * 0.4:.1f} {top + 2.5:.1f} L{cx:.1f} {top + ry * 0.7:.1f} Z" fill="#A9A9B5"/>',
           f'<path d="M{cx + rx * 0.2:.1f} {base - 1:.1f} L{cx + rx - 1:.1f} {base - 1:.1f} L{cx + rx - 1.5:.1f} {top + ry:.1f} Z" fill="#6B6B78"/>']
    if fleck:
        for _ in range(2 + int(rx // 4)):
            fx = cx + rnd.uniform(-rx * 0.55, rx * 0.5)
            fy = rnd.uniform(top + ry * 0.5, base - 3)
            out.append(f'<rect x="{int(fx)}" y="{int(fy)}" width="2" height="2" fill="{fleck}"/>')
    return out


def graves():
    out = []
    for i, x in enumerate([688, 704, 720, 736, 752]):
        y = 256
        if i % 2 == 0:  # rounded headstone
            out.append(f'<path d="M{x + 3.5} {y + 15.5} V{y + 6} Q{x + 8} {y + 1.5} {x + 12.5} {y + 6} V{y + 15.5} Z" fill="#8A8A96" stroke="{INK}"/>')
        else:  # cross
            out.append(f'<path d="M{x + 6.5} {y + 15.5} V{y + 7.5} H{x + 3.5} V{y + 5.5} H{x + 6.5} V{y + 2.5} H{x + 9.5} V{y + 5.5} H{x + 12.5} V{y + 7.5} H{x + 9.5} V{y + 15.5} Z" fill="#9C8A72" stroke="{INK}" stroke-linejoin="round"/>')
        out.append(f'<rect x="{x + 2}" y="{y + 14}" width="12" height="2" fill="#5A6A3A"/>')
        if i in (0, 4):
            out.append(f'<rect x="{x + 6}" y="{y + 8}" width="4" height="1" fill="#5C5C68"/>')
        if i == 2:
            out.append(f'<rect x="{x + 10}" y="{y + 6}" width="2" height="2" fill="#6FAF4E"/>')
    return out


def rock_atlas():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="992" height="496" viewBox="0 0 992 496">']
    seed = 1
    for name, (y, fleck) in MINERALS.items():
        for x, rx, ry in STAGES:
            parts += rock(x, y, rx, ry, fleck, seed)
            seed += 1
    for x, (_, rx, ry) in zip(IRON_X, STAGES):
        parts += rock(x, 336, rx, ry, "#C9865A", seed)
        seed += 1
    parts += graves()
    parts.append('</svg>')
    return "\n".join(parts)


if __name__ == "__main__":
    with open("data/assets/Tileset/island/grass_atlas.svg", "w") as f:
        f.write(grass_atlas() + "\n")
    with open("data/assets/Props/props_atlas.svg", "w") as f:
        f.write(rock_atlas() + "\n")
