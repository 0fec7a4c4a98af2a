#!/usr/bin/env python3
"""Draws the skull, lava sword fish, hell cat, eye and skull king sheets and their shots.

Monsters: 32 x 32 cells, feet at (16, 28). Bosses: 96 x 96 cells, feet at (48, 88); the hell cat faces
left, the skull king faces right; the eye points right with its centre at (48, 48) (the game turns it).
"""
import json, math, os

INK = "#1C1A26"
ROOT = os.path.join(os.path.dirname(__file__), "..", "data", "assets", "Enemies")


def f(v):
    return f"{v:.1f}"


class Cell:
    def __init__(self, col, row, cw, ch, ox, oy, ink_w):
        self.x0 = col * cw + ox
        self.y0 = row * ch + oy
        self.w = ink_w
        self.out = []

    def p(self, x, y):
        return f"{f(self.x0 + x)} {f(self.y0 + y)}"

    def ellipse(self, cx, cy, rx, ry, fill, stroke=True, w=None, opacity=None):
        s = f' stroke="{INK}" stroke-width="{w or self.w}"' if stroke else ""
        o = f' opacity="{opacity}"' if opacity is not None else ""
        self.out.append(f'<ellipse cx="{f(self.x0 + cx)}" cy="{f(self.y0 + cy)}" rx="{f(max(0.2, rx))}" ry="{f(max(0.2, ry))}" fill="{fill}"{s}{o}/>')

    def rect(self, x, y, w, h, fill, stroke=True, sw=None):
        s = f' stroke="{INK}" stroke-width="{sw or self.w}" stroke-linejoin="round"' if stroke else ""
        self.out.append(f'<rect x="{f(self.x0 + x)}" y="{f(self.y0 + y)}" width="{f(w)}" height="{f(h)}" fill="{fill}"{s}/>')

    def poly(self, pts, fill, stroke=True, sw=None):
        d = " ".join(self.p(x, y) for x, y in pts)
        s = f' stroke="{INK}" stroke-width="{sw or self.w}" stroke-linejoin="round"' if stroke else ""
        self.out.append(f'<polygon points="{d}" fill="{fill}"{s}/>')

    def line(self, a, b, color, w):
        self.out.append(f'<line x1="{f(self.x0 + a[0])}" y1="{f(self.y0 + a[1])}" x2="{f(self.x0 + b[0])}" y2="{f(self.y0 + b[1])}" stroke="{color}" stroke-width="{w}"/>')


def write_sheet(folder, name, rows, draw, cw, ch, ox, oy, ink_w):
    cols = max(r[1] for r in rows)
    w, h = cols * cw, len(rows) * ch
    body, anims = [], []
    for ri, (anim, count, fps, loop, poses) in enumerate(rows):
        for ci in range(count):
            c = Cell(ci, ri, cw, ch, ox, oy, ink_w)
            draw(c, **poses[ci])
            body.extend(c.out)
        anims.append({"name": anim, "row": ri, "frames": count, "fps": fps, "loop": loop})
    path = os.path.join(ROOT, folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name + ".svg"), "w") as out:
        out.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n')
        out.write("\n".join(body))
        out.write("\n</svg>\n")
    with open(os.path.join(path, name + ".frames.json"), "w") as out:
        json.dump({"cell": [cw, ch], "origin": [ox, oy], "animations": anims}, out, indent=1)


def write_single(folder, name, w, h, draw):
    c = Cell(0, 0, w, h, 0, 0, 1)
    draw(c)
    with open(os.path.join(ROOT, folder, name + ".svg"), "w") as out:
        out.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n')
        out.write("\n".join(c.out))
        out.write("\n</svg>\n")


def boss_shadow(folder, rx=23):
    with open(os.path.join(ROOT, folder, "shadow.svg"), "w") as out:
        out.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{2 * rx + 2}" height="14" viewBox="0 0 {2 * rx + 2} 14">\n'
                  f'<ellipse cx="{rx + 1}" cy="7" rx="{rx}" ry="6" fill="#000000" opacity="0.3"/>\n</svg>\n')


# ------------------------------------------------------------------ skull (32 x 32, hovering)
BONE, BONE_D, BONE_L, GLOW = "#E8DCC0", "#B8A88A", "#F4F1E8", "#B873FF"


def skull(c, dy=0.0, jaw=0.0, tilt=0.0, flat=0.0, glow=GLOW, crack=False):
    cy = -15 + dy + flat
    c.ellipse(tilt, cy, 7 + flat * 0.3, 6.5 - flat * 0.4, BONE)
    c.ellipse(tilt - 2.5, cy - 3, 2.5, 1.5, BONE_L, stroke=False)
    # the jaw drops open for the bite and the volley
    c.rect(tilt - 4.5, cy + 4 + jaw, 9, 3, BONE_D, sw=0.8)
    for k in range(3):
        c.rect(tilt - 3 + k * 2.5, cy + 4 + jaw, 1, 1.5, BONE_L, stroke=False)
    c.rect(tilt - 4.5, cy - 1.5, 3, 3, INK, stroke=False)
    c.rect(tilt + 1.5, cy - 1.5, 3, 3, INK, stroke=False)
    c.rect(tilt - 3.5, cy - 0.5, 1, 1, glow, stroke=False)
    c.rect(tilt + 2.5, cy - 0.5, 1, 1, glow, stroke=False)
    c.rect(tilt - 0.5, cy + 2, 1, 1.5, BONE_D, stroke=False)
    if crack:
        c.line((tilt + 1, cy - 6), (tilt + 3, cy - 2), INK, 0.8)


def skull_rows():
    return [
        ("idle", 2, 3, True, [dict(), dict(dy=-1)]),
        ("walk", 4, 8, True, [dict(dy=0), dict(dy=-1.5, tilt=0.5), dict(dy=-2), dict(dy=-1, tilt=-0.5)]),
        ("attack", 5, 10, False, [dict(jaw=1), dict(jaw=3, tilt=1), dict(jaw=3.5, tilt=1.5, glow="#FF73BF"),
                                  dict(jaw=2, tilt=0.5), dict(jaw=0.5)]),
        ("hit", 2, 8, False, [dict(tilt=-1.5, crack=True, glow="#FFFFFF"), dict(tilt=-0.5, crack=True)]),
        ("death", 5, 8, False, [dict(crack=True, dy=2), dict(crack=True, dy=5, flat=1), dict(crack=True, dy=8, flat=2),
                                dict(crack=True, dy=10, flat=3, glow=INK), dict(crack=True, dy=11, flat=3.5, glow=INK)]),
    ]


def skull_corpse(c):
    c.ellipse(16, 10, 6, 3.5, BONE_D)
    c.rect(12, 9, 2, 2, INK, stroke=False)
    c.rect(17, 9, 2, 2, INK, stroke=False)
    c.rect(8, 13, 4, 1.5, BONE, sw=0.6)
    c.rect(20, 12, 5, 1.5, BONE, sw=0.6)


def bone_shot(c):
    c.poly([(1.5, 4), (4, 2), (9, 2), (11.5, 4), (9, 6), (4, 6)], BONE, sw=0.8)
    c.rect(4, 3, 5, 1, BONE_L, stroke=False)
    c.ellipse(2, 4, 1.2, 1.2, GLOW, stroke=False)


# ------------------------------------------------------------------ lava sword fish: the sword fish recoloured
def lava_swordfish():
    recolour = {"#2F4672": "#8C2F1A", "#4F7BC4": "#FF6A2A", "#C9D3F0": "#FF9F1C", "#F4F1E8": "#FFF2B3"}
    for src, dst in (("enemy_sword_fish.svg", "enemy_lava_swordfish.svg"), ("corpse.svg", "corpse.svg")):
        text = open(os.path.join(ROOT, "enemy_sword_fish", src)).read()
        for a, b in recolour.items():
            text = text.replace(a, b)
        open(os.path.join(ROOT, "enemy_lava_swordfish", dst), "w").write(text)
    frames = json.load(open(os.path.join(ROOT, "enemy_sword_fish", "enemy_sword_fish.frames.json")))
    json.dump(frames, open(os.path.join(ROOT, "enemy_lava_swordfish", "enemy_lava_swordfish.frames.json"), "w"), indent=1)


# ------------------------------------------------------------------ hell cat (96 x 96, facing left)
CAT, CAT_D, CAT_L, DARK, GUN, GUN_D = "#E8402A", "#A82A1C", "#FF7A5A", "#2A2226", "#5E6672", "#3A3A46"


def hell_cat(c, dy=0.0, lean=0.0, step=0.0, crouch=0.0, flash=False, tail=0.0, down=0.0, flat=0.0, gun=0.0):
    # tail behind (right side: the cat faces left)
    c.line((14 + lean, -30 + dy), (30 + lean, -44 + dy - tail * 4), INK, 7)
    c.line((14 + lean, -30 + dy), (30 + lean, -44 + dy - tail * 4), DARK, 4)
    # legs
    for lx, ph in ((-16, step), (-4, -step), (6, step), (16, -step)):
        c.rect(lx + ph + lean * 0.3, -16 + crouch * 0.5 + down * 0.3, 6, 16 - crouch * 0.5 - down * 0.3, DARK)
    ty = -28 + dy + crouch + down
    cx = lean
    c.ellipse(cx, ty, 24 + flat, 13 - flat * 0.4, CAT)
    c.ellipse(cx - 4, ty + 4, 14, 6, CAT_D, stroke=False)
    c.ellipse(cx + 6, ty - 6, 8, 3, CAT_L, stroke=False)
    for k in range(3):
        c.line((cx - 2 + k * 8, ty - 10), (cx + 1 + k * 8, ty - 2), DARK, 2)
    # head with ears, left
    hx, hy = cx - 24 - flat * 0.2, ty - 12 + down * 0.3
    c.poly([(hx - 8, hy - 6), (hx - 12, hy - 20), (hx - 2, hy - 10)], CAT)
    c.poly([(hx + 6, hy - 8), (hx + 8, hy - 22), (hx + 12, hy - 8)], CAT)
    c.ellipse(hx, hy, 12, 10, CAT)
    c.ellipse(hx - 4, hy + 5, 6, 3.5, CAT_L, stroke=False)
    c.rect(hx - 8, hy - 3, 4, 3, "#F2D36B", stroke=False)
    c.rect(hx - 7, hy - 3, 1.5, 3, INK, stroke=False)
    c.rect(hx + 1, hy - 3, 4, 3, "#F2D36B", stroke=False)
    c.rect(hx + 2, hy - 3, 1.5, 3, INK, stroke=False)
    c.rect(hx - 5, hy + 4, 3, 1.5, DARK, stroke=False)
    # the gatling on its back, barrel to the left
    gx, gy = cx - 4, ty - 14 - gun
    c.rect(gx - 6, gy - 4, 16, 9, GUN)
    c.rect(gx - 22, gy - 2, 17, 5, GUN_D)
    for k in range(2):
        c.line((gx - 22, gy - 1 + k * 3), (gx - 6, gy - 1 + k * 3), "#8E96A3", 1)
    if flash:
        c.poly([(gx - 22, gy), (gx - 31, gy - 5), (gx - 28, gy + 1), (gx - 32, gy + 5), (gx - 22, gy + 3)], "#F2D36B", sw=1)


def hell_cat_rows():
    return [
        ("idle", 2, 3, True, [dict(), dict(dy=1, tail=1)]),
        ("walk", 4, 8, True, [dict(step=2), dict(dy=-1.5, tail=1), dict(step=-2), dict(dy=-1.5, tail=-1)]),
        ("ranged", 4, 10, True, [dict(flash=True, gun=1), dict(lean=1), dict(flash=True, gun=1, lean=0.5), dict(lean=1.5)]),
        ("attack", 4, 10, False, [dict(crouch=5, flat=3), dict(crouch=3, flat=2), dict(crouch=1, flat=1), dict()]),
        ("charge_attack", 3, 6, False, [dict(crouch=2, lean=2), dict(crouch=4, lean=3, tail=2), dict(crouch=6, lean=4, tail=3)]),
        ("RESET", 1, 1, False, [dict(step=3, dy=-2, tail=2)]),
        ("hit", 2, 8, False, [dict(lean=4, dy=-1), dict(lean=2)]),
        ("death", 5, 6, False, [dict(down=d, lean=l, flat=fl) for d, l, fl in ((0, 2, 0), (5, 4, 2), (10, 5, 5), (14, 5, 8), (16, 5, 10))]),
    ]


def hell_cat_bullet(c):
    c.poly([(0.5, 2.5), (3, 0.5), (8, 1), (9.5, 2.5), (8, 4), (3, 4.5)], "#FF7A2A", sw=0.8)
    c.rect(4, 1.5, 4, 1.5, "#FFF2B3", stroke=False)


def grenade_rows():
    return [("idle", 2, 8, True, [dict(spin=0), dict(spin=1)])]


def grenade(c, spin=0):
    c.ellipse(0, 0, 4.5, 4.5, DARK, w=1)
    c.ellipse(-1.5, -1.5, 1.5, 1, "#5C5C6E", stroke=False)
    c.rect(-1 + spin, -6.5, 2, 2.5, "#8E96A3", sw=0.6)
    c.rect(-0.5 + spin, -8, 1, 1.5, "#FF9F1C" if spin else "#F2D36B", stroke=False)


def explosion_sheet():
    """The grenade's blast: 64 x 64 frames, centre (32, 40)."""
    out = []
    for i in range(5):
        cx, cy = i * 64 + 32, 40
        r = 8 + i * 5
        pts = []
        for k in range(12):
            a = math.radians(k * 30 + i * 7)
            rr = r if k % 2 == 0 else r * 0.6
            pts.append(f"{f(cx + math.cos(a) * rr)} {f(cy + math.sin(a) * rr * 0.75)}")
        fill = ["#FFF2B3", "#F2D36B", "#FF9F1C", "#FF6A2A", "#8C2F1A"][i]
        out.append(f'<polygon points="{" ".join(pts)}" fill="{fill}" stroke="{INK}" stroke-linejoin="round" opacity="{1.0 - i * 0.12:.2f}"/>')
        out.append(f'<ellipse cx="{cx}" cy="{cy}" rx="{f(r * 0.4)}" ry="{f(r * 0.3)}" fill="#FFF2B3" opacity="{0.9 - i * 0.18:.2f}"/>')
    path = os.path.join(ROOT, "enemy_boss_hell_cat")
    with open(os.path.join(path, "explosion.svg"), "w") as o:
        o.write('<svg xmlns="http://www.w3.org/2000/svg" width="320" height="64" viewBox="0 0 320 64">\n')
        o.write("\n".join(out))
        o.write("\n</svg>\n")
    json.dump({"cell": [64, 64], "origin": [32, 40], "animations": [
        {"name": "explosion", "row": 0, "frames": 5, "fps": 12, "loop": False}]},
        open(os.path.join(path, "explosion.frames.json"), "w"), indent=1)


# ------------------------------------------------------------------ eye (96 x 96, points right)
WHITE, WHITE_D, IRIS, IRIS_D = "#F2EDE4", "#C9C3B4", "#D1344A", "#8C1E2E"


def eye(c, lid=0.0, pupil=0.0, dy=0.0, squash=0.0, vein=0.0, fall=0.0):
    cy = dy + fall  # the eye's centre is the sheet's origin: the game turns it round that point
    # trailing tendrils behind (left: it points right)
    for k, (ty, ln) in enumerate(((-6, 16), (0, 20), (6, 16))):
        c.line((-20, cy + ty), (-20 - ln, cy + ty * 1.6 + (3 if k == 1 else 0) + dy), INK, 5)
        c.line((-20, cy + ty), (-20 - ln, cy + ty * 1.6 + (3 if k == 1 else 0) + dy), IRIS_D, 2.5)
    c.ellipse(0, cy, 24 + squash, 22 - squash, WHITE, w=2)
    c.ellipse(-6, cy + 8, 14, 8, WHITE_D, stroke=False)
    if vein:
        for a in (200, 150, 250):
            p0 = (math.cos(math.radians(a)) * 20, cy + math.sin(math.radians(a)) * 18)
            p1 = (math.cos(math.radians(a)) * 10, cy + math.sin(math.radians(a)) * 9)
            c.line(p0, p1, IRIS, 1.2)
    c.ellipse(8 + pupil, cy, 11, 11 * (1 - lid), IRIS, w=1.5)
    c.ellipse(10 + pupil, cy, 5, 6 * (1 - lid), INK, stroke=False)
    c.ellipse(5 + pupil, cy - 5 * (1 - lid), 2.5, 2, WHITE, stroke=False)
    if lid > 0.3:
        c.line((-14, cy), (22, cy), INK, 2)


def eye_rows():
    return [
        ("idle", 2, 3, True, [dict(), dict(dy=-2)]),
        ("walk", 4, 8, True, [dict(), dict(dy=-2, pupil=1), dict(dy=-3), dict(dy=-1, pupil=-1)]),
        ("attack", 4, 8, False, [dict(vein=1, pupil=-2), dict(vein=1, squash=2), dict(vein=1, squash=3, pupil=2), dict(vein=1, squash=1)]),
        ("charge_attack", 4, 10, True, [dict(squash=5, pupil=4), dict(squash=6, pupil=5, vein=1), dict(squash=5, pupil=4), dict(squash=6, pupil=5, vein=1)]),
        ("hit", 2, 8, False, [dict(lid=0.6, squash=-2), dict(lid=0.3)]),
        ("death", 5, 6, False, [dict(lid=0.4, fall=f_, squash=-s) for f_, s in ((0, 0), (8, 2), (18, 4), (28, 6), (34, 8))]),
    ]


# ------------------------------------------------------------------ skull king (96 x 96, faces right)
GOLD, GOLD_D = "#F2C85B", "#B8862A"


def skull_king(c, dy=0.0, jaw=0.0, tilt=0.0, flat=0.0, glow="#F2C85B", crack=False):
    cy = -44 + dy + flat
    # cape of bone plates below
    c.poly([(tilt - 16, cy + 14), (tilt + 16, cy + 14), (tilt + 12, cy + 32), (tilt, cy + 36), (tilt - 12, cy + 32)], BONE_D, sw=1.5)
    c.ellipse(tilt, cy, 20 + flat, 18 - flat * 0.5, BONE, w=2)
    c.ellipse(tilt - 7, cy - 8, 6, 4, BONE_L, stroke=False)
    # crown
    crown = [(tilt - 16, cy - 12), (tilt - 14, cy - 28), (tilt - 7, cy - 18), (tilt, cy - 32), (tilt + 7, cy - 18), (tilt + 14, cy - 28), (tilt + 16, cy - 12)]
    c.poly(crown, GOLD, sw=1.5)
    c.rect(tilt - 16, cy - 14, 32, 4, GOLD_D, sw=1)
    c.ellipse(tilt, cy - 22, 2.5, 2.5, IRIS, w=0.8)
    # eye sockets facing right
    c.ellipse(tilt - 3, cy + 1, 5, 5, INK, stroke=False)
    c.ellipse(tilt + 10, cy + 1, 5, 5, INK, stroke=False)
    c.ellipse(tilt - 2, cy + 1, 2, 2, glow, stroke=False)
    c.ellipse(tilt + 11, cy + 1, 2, 2, glow, stroke=False)
    c.poly([(tilt + 4, cy + 6), (tilt + 6, cy + 10), (tilt + 2, cy + 10)], BONE_D, sw=1)
    c.rect(tilt - 12, cy + 12 + jaw, 26, 7, BONE_D, sw=1.5)
    for k in range(6):
        c.rect(tilt - 10 + k * 4, cy + 12 + jaw, 2, 3, BONE_L, stroke=False)
    if crack:
        c.line((tilt - 10, cy - 10), (tilt - 2, cy + 2), INK, 1.5)


def skull_king_rows():
    return [
        ("idle", 2, 3, True, [dict(), dict(dy=-2)]),
        ("walk", 4, 8, True, [dict(), dict(dy=-2, tilt=1), dict(dy=-3), dict(dy=-1, tilt=-1)]),
        ("attack", 5, 10, False, [dict(jaw=2), dict(jaw=6, tilt=2), dict(jaw=7, tilt=3, glow="#FF73BF"), dict(jaw=4, tilt=1), dict(jaw=1)]),
        ("hit", 2, 8, False, [dict(tilt=-3, crack=True, glow="#FFFFFF"), dict(tilt=-1, crack=True)]),
        ("death", 5, 6, False, [dict(crack=True, dy=d, flat=fl, glow=INK if d > 16 else GOLD) for d, fl in ((4, 0), (10, 2), (18, 4), (24, 6), (28, 7))]),
    ]


if __name__ == "__main__":
    write_sheet("enemy_skull", "enemy_skull", skull_rows(), skull, 32, 32, 16, 28, 1)
    write_single("enemy_skull", "corpse", 32, 20, skull_corpse)
    write_single("enemy_skull", "enemy_skull_projectile", 13, 8, bone_shot)
    lava_swordfish()
    write_sheet("enemy_boss_hell_cat", "enemy_boss_hell_cat", hell_cat_rows(), hell_cat, 96, 96, 48, 88, 2)
    write_single("enemy_boss_hell_cat", "hell_cat_bullet", 10, 5, hell_cat_bullet)
    write_sheet("enemy_boss_hell_cat", "hell_cat_grenade", grenade_rows(), grenade, 16, 20, 8, 12, 1)
    explosion_sheet()
    boss_shadow("enemy_boss_hell_cat", 26)
    write_sheet("enemy_boss_eye", "enemy_boss_eye", eye_rows(), eye, 96, 96, 48, 48, 2)
    boss_shadow("enemy_boss_eye", 18)
    write_sheet("enemy_boss_skull_king", "enemy_boss_skull_king", skull_king_rows(), skull_king, 96, 96, 48, 88, 2)
    boss_shadow("enemy_boss_skull_king", 18)
