#!/usr/bin/env python3
"""Draws the night bosses' sheets (96 x 96 cells, feet at (48, 88)) and their shots.

The caster faces right; the dark warrior, crystal knight, bloodfiend and corruption lord face left;
the element mage and the cursed spirit face right. Run from anywhere: the files land in data/assets.
"""
import json, math, os, sys

sys.path.insert(0, os.path.dirname(__file__))
from gen_boss_art import Cell, INK, ROOT, write_sheet, polar, f  # noqa: E402


def small_svg(folder, name, w, h, body):
    path = os.path.join(ROOT, folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name + ".svg"), "w") as out:
        out.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n')
        out.write("\n".join(body))
        out.write("\n</svg>\n")


def sheet(folder, rows, draw):
    os.makedirs(os.path.join(ROOT, folder), exist_ok=True)
    write_sheet(folder, folder, rows, draw)


# ------------------------------------------------------------------ caster (fire python), faces right
FIRE, FIRE_D, FIRE_L, BELLY, FLAME = "#FF7A2A", "#B8321E", "#FFB066", "#F2D36B", "#FFF2B3"


def caster(c, dy=0.0, rear=0.0, mouth=0.0, coil=0.0, down=0.0, flare=0.0):
    # the coil on the ground
    c.ellipse(-4, -10 + down * 0.2, 26 + coil, 10, FIRE_D)
    c.ellipse(-6, -14 + down * 0.2, 22 + coil, 9, FIRE)
    c.ellipse(-12, -17 + down * 0.2, 8, 3, FIRE_L, stroke=False)
    for k in range(4):
        x = -22 + k * 11 + coil * 0.5
        c.rect(x, -13 + down * 0.2, 3, 5, FIRE_D, stroke=False)
    # the raised neck, a chain of rounded segments rising to the head
    top = -52 - rear * 6 + dy + down
    lean = rear * 4 - down * 0.6
    pts = []
    for k in range(6):
        t = k / 5.0
        x = 6 + lean * t + math.sin(t * 2.6) * 6
        y = -18 + (top + 14 + 18) * t
        pts.append((x, y))
    for k, (x, y) in enumerate(pts):
        r = 9 - k * 0.6
        c.ellipse(x, y, r, r * 0.9, FIRE)
    for k, (x, y) in enumerate(pts[:-1]):
        c.rect(x - 5, y - 1, 4, 3, BELLY, stroke=False)
    # the hood and the head
    hx, hy = pts[-1][0] + 4, top
    c.poly([(hx - 14, hy + 6), (hx - 10, hy - 10), (hx, hy - 14), (hx + 6, hy - 8), (hx + 2, hy + 10)], FIRE_D)
    c.ellipse(hx + 4, hy - 2, 11, 8, FIRE)
    c.ellipse(hx + 1, hy - 6, 4, 2, FIRE_L, stroke=False)
    # the jaw opens toward +x
    c.poly([(hx + 6, hy + 1), (hx + 17, hy - 2 - mouth * 3), (hx + 16, hy + 2)], FIRE_D, sw=1.5)
    c.poly([(hx + 6, hy + 3), (hx + 16, hy + 4 + mouth * 4), (hx + 10, hy + 7)], FIRE_D, sw=1.5)
    if mouth > 0.3:
        c.ellipse(hx + 17, hy + 1, 3 + mouth * 2, 2 + mouth * 2, FLAME, stroke=False)
    c.rect(hx + 5, hy - 5, 3, 3, INK, stroke=False)
    c.rect(hx + 6, hy - 5, 1, 1, FLAME, stroke=False)
    # the flame crest
    for k in range(3):
        bx = hx - 6 + k * 5
        h = 8 + flare * 4 + (k == 1) * 3
        c.poly([(bx - 3, hy - 9), (bx, hy - 9 - h), (bx + 3, hy - 9)], FLAME if k == 1 else BELLY, sw=1.5)


def caster_sheet():
    return [
        ("idle", 2, 3, True, [dict(), dict(dy=1.5, coil=1)]),
        ("walk", 4, 6, True, [dict(coil=2), dict(dy=-1.5, coil=0), dict(coil=-2), dict(dy=-1.5)]),
        ("confused", 3, 6, True, [dict(rear=0.6, flare=0.5), dict(rear=1.0, flare=1.0, mouth=0.2), dict(rear=0.8, flare=0.7)]),
        ("attack", 4, 10, True, [dict(rear=1, mouth=1, flare=1), dict(rear=0.8, mouth=0.7, flare=0.6),
                                 dict(rear=1, mouth=1, flare=1), dict(rear=0.9, mouth=0.5, flare=0.8)]),
        ("hit", 2, 8, False, [dict(rear=-0.6, dy=2), dict(rear=-0.3)]),
        ("death", 5, 6, False, [dict(down=d, rear=-0.4) for d in (0, 8, 16, 24, 30)]),
    ]


def caster_projectile():
    small_svg("enemy_boss_caster", "projectile", 12, 8, [
        f'<path d="M0.5 4 L4 1.5 Q8 0.5 10.5 2 Q11.5 4 10.5 6 Q8 7.5 4 6.5 Z" fill="{FIRE}" stroke="{INK}" stroke-linejoin="round"/>',
        f'<path d="M4 3 Q7 2.5 9 3.5 Q7 5.5 4 5 Z" fill="{BELLY}"/>',
        f'<rect x="7" y="3" width="2" height="2" fill="{FLAME}"/>',
    ])


if __name__ == "__main__":
    which = set(sys.argv[1:])
    if not which or "caster" in which:
        sheet("enemy_boss_caster", caster_sheet(), caster)
        caster_projectile()
