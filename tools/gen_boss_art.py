#!/usr/bin/env python3
"""Draws the minotaur and stone statue boss sheets (96 x 96 cells, feet at (48, 88), facing left)."""
import json, math, os

INK = "#1C1A26"
CELL = 96
OX, OY = 48, 88
ROOT = os.path.join(os.path.dirname(__file__), "..", "data", "assets", "Enemies")


def f(v):
    return f"{v:.1f}"


class Cell:
    def __init__(self, col, row):
        self.x0 = col * CELL + OX
        self.y0 = row * CELL + OY
        self.out = []

    def p(self, x, y):
        return f"{f(self.x0 + x)} {f(self.y0 + y)}"

    def ellipse(self, cx, cy, rx, ry, fill, stroke=True, w=2):
        s = f' stroke="{INK}" stroke-width="{w}"' if stroke else ""
        self.out.append(f'<ellipse cx="{f(self.x0 + cx)}" cy="{f(self.y0 + cy)}" rx="{f(rx)}" ry="{f(ry)}" fill="{fill}"{s}/>')

    def rect(self, x, y, w, h, fill, stroke=True, sw=2):
        s = f' stroke="{INK}" stroke-width="{sw}" stroke-linejoin="round"' if stroke else ""
        self.out.append(f'<rect x="{f(self.x0 + x)}" y="{f(self.y0 + y)}" width="{f(w)}" height="{f(h)}" fill="{fill}"{s}/>')

    def poly(self, pts, fill, stroke=True, sw=2):
        d = " ".join(self.p(x, y) for x, y in pts)
        s = f' stroke="{INK}" stroke-width="{sw}" stroke-linejoin="round"' if stroke else ""
        self.out.append(f'<polygon points="{d}" fill="{fill}"{s}/>')

    def line(self, a, b, color, w):
        self.out.append(f'<line x1="{f(self.x0 + a[0])}" y1="{f(self.y0 + a[1])}" x2="{f(self.x0 + b[0])}" y2="{f(self.y0 + b[1])}" stroke="{color}" stroke-width="{w}"/>')


def polar(origin, angle_deg, length):
    a = math.radians(angle_deg)
    return (origin[0] + math.cos(a) * length, origin[1] + math.sin(a) * length)


# ------------------------------------------------------------------ minotaur
FUR, FUR_D, FUR_L, HORN, HORN_D = "#8A5A3A", "#5E3B26", "#A9774B", "#E8DCC0", "#B8A88A"
IRON, IRON_D = "#8E96A3", "#5E6672"


def minotaur(c, dy=0.0, lean=0.0, arm=120.0, step=0.0, down=0.0, flat=0.0):
    # legs
    for lx, ph in ((-12, step), (4, -step)):
        c.rect(lx + ph, -22 + down * 0.3, 9, 22 - down * 0.3, FUR_D)
        c.rect(lx + ph - 1, -4, 11, 4, INK, stroke=False)
    cx = lean
    ty = -36 + dy + down
    c.ellipse(cx, ty, 20 + flat, 17 - flat * 0.5, FUR)
    c.ellipse(cx - 5, ty + 4, 10, 9, HORN, stroke=False)
    c.ellipse(cx - 8, ty - 7, 6, 4, FUR_L, stroke=False)
    # back arm
    c.ellipse(cx + 14, ty - 2, 6, 9, FUR_D)
    # head
    hx, hy = cx - 10 - flat * 0.3, ty - 20 + down * 0.2
    for sx in (-1, 1):
        base = (hx + 5 * sx - 2, hy - 7)
        tip = (hx + 13 * sx - 2, hy - 22)
        c.poly([base, (hx + 16 * sx - 2, hy - 12), tip, (hx + 8 * sx - 2, hy - 12), (hx + 1 * sx - 2, hy - 5)], HORN, sw=1.5)
    c.ellipse(hx, hy, 12, 11, FUR)
    c.ellipse(hx - 9, hy + 4, 8, 6, HORN)
    c.rect(hx - 13, hy + 3, 2, 2, INK, stroke=False)
    c.rect(hx - 8, hy + 3, 2, 2, INK, stroke=False)
    c.rect(hx - 6, hy - 4, 3, 3, "#D1344A", stroke=False)
    c.ellipse(hx + 2, hy - 8, 3, 2, FUR_L, stroke=False)
    # front arm with the axe
    shoulder = (cx - 8, ty - 6)
    hand = polar(shoulder, arm, 14)
    c.line(shoulder, hand, INK, 9)
    c.line(shoulder, hand, FUR, 6)
    head = polar(hand, arm, 22)
    c.line(hand, head, INK, 4)
    c.line(hand, head, "#6E4A2C", 2)
    n = (math.cos(math.radians(arm + 90)), math.sin(math.radians(arm + 90)))
    b1 = polar(head, arm, 4)
    c.poly([polar(head, arm, -6), (head[0] + n[0] * 11, head[1] + n[1] * 11), (b1[0] + n[0] * 13, b1[1] + n[1] * 13), b1], IRON, sw=1.5)
    c.ellipse(hand[0], hand[1], 4, 4, FUR_D, w=1.5)


def minotaur_sheet():
    rows = [
        ("idle", 2, 3, True, [dict(dy=0), dict(dy=1.5, arm=118)]),
        ("walk", 4, 8, True, [dict(step=2, dy=0), dict(step=0, dy=-1.5), dict(step=-2, dy=0), dict(step=0, dy=-1.5)]),
        ("attack", 12, 8, False, [dict(arm=a, lean=l) for a, l in
                                  ((150, 2), (220, 3), (265, 4), (170, -4), (140, -5), (200, 1), (250, 3), (285, 4),
                                   (230, 2), (160, -6), (130, -7), (125, -3))]),
        ("confused", 2, 4, True, [dict(lean=-4, dy=2, down=3, arm=100), dict(lean=-5, dy=3, down=4, arm=98, step=1)]),
        ("hit", 2, 8, False, [dict(lean=4, dy=-1), dict(lean=2)]),
        ("death", 5, 6, False, [dict(down=d, lean=l, flat=fl, arm=90) for d, l, fl in
                                ((0, 2, 0), (6, 4, 2), (12, 6, 5), (16, 6, 8), (18, 6, 10))]),
    ]
    return rows


# ------------------------------------------------------------------ stone statue
STONE, STONE_D, STONE_L, MOSS, MOSS_D = "#8C8C94", "#5E5E66", "#B4B4BC", "#5E7A4A", "#3F5A32"


def statue(c, dy=0.0, lean=0.0, punch=0.0, crouch=0.0, crack=0.0, step=0.0):
    for lx, ph in ((-14, step), (4, -step)):
        c.rect(lx + ph, -18 + crouch * 0.5, 11, 18 - crouch * 0.5, STONE_D)
    ty = -40 + dy + crouch
    cx = lean
    # wings behind
    c.poly([(cx + 8, ty - 10), (cx + 30, ty - 30), (cx + 26, ty - 8), (cx + 34, ty - 4), (cx + 12, ty + 6)], STONE_D)
    c.rect(cx - 18, ty - 14, 36, 30, STONE)
    c.rect(cx - 14, ty - 10, 12, 8, STONE_L, stroke=False)
    c.poly([(cx - 4, ty + 4), (cx + 6, ty + 2), (cx + 10, ty + 12), (cx - 2, ty + 14)], MOSS, stroke=False)
    if crack > 0:
        c.line((cx - 6, ty - 12), (cx + 2 * crack, ty + 8), INK, 1.5)
    # head
    hx, hy = cx - 6, ty - 22
    c.poly([(hx - 9, hy + 8), (hx - 11, hy - 6), (hx - 6, hy - 14), (hx - 2, hy - 8), (hx + 4, hy - 14), (hx + 9, hy - 6), (hx + 8, hy + 8)], STONE)
    c.rect(hx - 14, hy, 6, 6, STONE_D, sw=1.5)
    c.rect(hx - 7, hy - 3, 4, 3, "#B6F26B", stroke=False)
    c.rect(hx + 1, hy - 3, 3, 3, MOSS_D, stroke=False)
    # fist arm
    sx, sy = cx - 14, ty - 4
    fx, fy = sx - 6 - punch * 18, sy + 14 - punch * 10
    c.line((sx, sy), (fx, fy), INK, 11)
    c.line((sx, sy), (fx, fy), STONE, 8)
    c.rect(fx - 7, fy - 6, 13, 12, STONE_D)
    c.rect(fx - 5, fy - 4, 5, 4, STONE_L, stroke=False)


def statue_sheet():
    return [
        ("idle", 2, 2, True, [dict(), dict(dy=1)]),
        ("walk", 4, 6, True, [dict(step=2), dict(dy=-1.5), dict(step=-2), dict(dy=-1.5)]),
        ("attack", 4, 8, False, [dict(punch=0.2, lean=2), dict(punch=0.6, lean=-2), dict(punch=1.0, lean=-5), dict(punch=0.5, lean=-2)]),
        ("charge_attack", 3, 8, False, [dict(crouch=3), dict(crouch=6, lean=2), dict(crouch=8, lean=3)]),
        ("RESET", 1, 1, False, [dict()]),
        ("hit", 2, 8, False, [dict(lean=4, crack=1), dict(lean=2, crack=1)]),
        ("death", 5, 6, False, [dict(crack=c, crouch=cr) for c, cr in ((1, 0), (2, 4), (3, 8), (3, 12), (3, 16))]),
    ]


def write_sheet(folder, name, rows, draw):
    cols = max(r[1] for r in rows)
    w, h = cols * CELL, len(rows) * CELL
    body = []
    anims = []
    for ri, (anim, count, fps, loop, poses) in enumerate(rows):
        for ci in range(count):
            c = Cell(ci, ri)
            draw(c, **poses[ci])
            body.extend(c.out)
        anims.append({"name": anim, "row": ri, "frames": count, "fps": fps, "loop": loop})
    path = os.path.join(ROOT, folder)
    with open(os.path.join(path, name + ".svg"), "w") as out:
        out.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n')
        out.write("\n".join(body))
        out.write("\n</svg>\n")
    with open(os.path.join(path, name + ".frames.json"), "w") as out:
        json.dump({"cell": [CELL, CELL], "origin": [OX, OY], "animations": anims}, out, indent=1)
    with open(os.path.join(path, "shadow.svg"), "w") as out:
        out.write('<svg xmlns="http://www.w3.org/2000/svg" width="48" height="14" viewBox="0 0 48 14">\n'
                  '<ellipse cx="24" cy="7" rx="23" ry="6" fill="#000000" opacity="0.3"/>\n</svg>\n')


def landing_sheet():
    """The statue's landing: a rock burst (row 0) and a dust cloud (row 1), 64 x 64 cells, centre (32, 40)."""
    out = []
    for i in range(4):
        cx, cy = i * 64 + 32, 40
        r = 8 + i * 5
        pts = []
        for k in range(10):
            a = math.radians(k * 36 + i * 9)
            rr = r if k % 2 == 0 else r * 0.55
            pts.append(f"{f(cx + math.cos(a) * rr)} {f(cy + math.sin(a) * rr * 0.6)}")
        out.append(f'<polygon points="{" ".join(pts)}" fill="#F2D36B" stroke="{INK}" stroke-linejoin="round"/>')
        out.append(f'<ellipse cx="{cx}" cy="{cy}" rx="{f(r * 0.45)}" ry="{f(r * 0.25)}" fill="#F4F1E8"/>')
        for k in range(5):
            a = math.radians(200 + k * 35)
            d = 6 + i * 6
            out.append(f'<rect x="{f(cx + math.cos(a) * d - 2)}" y="{f(cy + math.sin(a) * d * 0.7 - 2)}" width="4" height="4" fill="{STONE}" stroke="{INK}" stroke-width="1"/>')
    for i in range(4):
        cx, cy = i * 64 + 32, 64 + 44
        for k in range(5):
            ox = (k - 2) * (5 + i * 3)
            rr = 5 + i * 2 - abs(k - 2)
            out.append(f'<ellipse cx="{f(cx + ox)}" cy="{f(cy - abs(k - 2) * 2 - i)}" rx="{f(rr)}" ry="{f(rr * 0.7)}" fill="#C9C3B4" opacity="{0.9 - i * 0.2:.2f}"/>')
    path = os.path.join(ROOT, "enemy_boss_stone_statue", "landing.svg")
    with open(path, "w") as o:
        o.write('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="128" viewBox="0 0 256 128">\n')
        o.write("\n".join(out))
        o.write("\n</svg>\n")
    with open(os.path.join(ROOT, "enemy_boss_stone_statue", "landing.frames.json"), "w") as o:
        json.dump({"cell": [64, 64], "origin": [32, 40], "animations": [
            {"name": "explosion", "row": 0, "frames": 4, "fps": 12, "loop": False},
            {"name": "smoke", "row": 1, "frames": 4, "fps": 10, "loop": False}]}, o, indent=1)


if __name__ == "__main__":
    write_sheet("enemy_boss_minotaur", "enemy_boss_minotaur", minotaur_sheet(), minotaur)
    write_sheet("enemy_boss_stone_statue", "enemy_boss_stone_statue", statue_sheet(), statue)
    landing_sheet()
