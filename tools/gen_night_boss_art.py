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


# ------------------------------------------------------------------ knights (dark warrior, crystal knight), face left
def knight(c, pal, dy=0.0, lean=0.0, arm=110.0, step=0.0, down=0.0, crouch=0.0, crest=True):
    plate, plate_d, plate_l, accent, blade, blade_d = pal
    for lx, ph in ((-11, step), (3, -step)):
        c.rect(lx + ph, -20 + crouch * 0.5 + down * 0.3, 9, 20 - crouch * 0.5 - down * 0.3, plate_d)
        c.rect(lx + ph - 1, -4, 11, 4, INK, stroke=False)
    cx = lean
    ty = -38 + dy + crouch + down
    # cape behind
    c.poly([(cx + 6, ty - 12), (cx + 20, ty + 18 - down * 0.5), (cx + 4, ty + 22 - down * 0.5)], accent)
    # body
    c.rect(cx - 14, ty - 14, 26, 28, plate)
    c.rect(cx - 11, ty - 11, 9, 7, plate_l, stroke=False)
    c.rect(cx - 14, ty + 6, 26, 4, plate_d, stroke=False)
    c.poly([(cx - 4, ty - 6), (cx + 2, ty - 6), (cx - 1, ty + 2)], accent, stroke=False)
    # helmet
    hx, hy = cx - 3, ty - 24 + down * 0.3
    c.rect(hx - 10, hy - 10, 20, 20, plate)
    c.rect(hx - 10, hy - 2, 13, 3, INK, stroke=False)
    c.rect(hx - 8, hy - 2, 3, 2, accent, stroke=False)
    c.rect(hx - 7, hy - 8, 6, 3, plate_l, stroke=False)
    if crest:
        c.poly([(hx - 2, hy - 10), (hx + 6, hy - 22), (hx + 8, hy - 10)], accent, sw=1.5)
    # back shoulder
    c.ellipse(cx + 10, ty - 10, 6, 5, plate_d)
    # sword arm: shoulder at the front, the blade along `arm`
    shoulder = (cx - 10, ty - 8)
    hand = polar(shoulder, arm, 13)
    c.line(shoulder, hand, INK, 9)
    c.line(shoulder, hand, plate, 6)
    tip = polar(hand, arm, 34)
    c.line(hand, tip, INK, 7)
    c.line(hand, tip, blade, 4)
    c.line(polar(hand, arm, 4), polar(hand, arm, 30), blade_d, 1)
    guard_a, guard_b = polar(hand, arm + 90, 6), polar(hand, arm - 90, 6)
    c.line(guard_a, guard_b, INK, 4)
    c.line(guard_a, guard_b, accent, 2)
    c.ellipse(hand[0], hand[1], 3.5, 3.5, plate_d, w=1.5)


DARK = ("#2E2A3A", "#1F1C28", "#4A4560", "#7A4FD6", "#8E96A3", "#5E6672")
CRYSTAL = ("#D4DCE6", "#9AA6B5", "#F4F1E8", "#7FE3F2", "#7FE3F2", "#3FB8C9")


def knight_rows(with_ranged=False):
    rows = [
        ("idle", 2, 3, True, [dict(), dict(dy=1, arm=112)]),
        ("walk", 4, 6, True, [dict(step=2), dict(dy=-1.5), dict(step=-2), dict(dy=-1.5)]),
        ("attack", 6, 10, False, [dict(arm=a, lean=l) for a, l in ((200, 3), (240, 4), (270, 3), (160, -5), (120, -6), (115, -2))]),
        ("charge_attack", 3, 8, False, [dict(crouch=2, arm=20, lean=3), dict(crouch=4, arm=15, lean=4), dict(crouch=5, arm=10, lean=5)]),
        ("hit", 2, 8, False, [dict(lean=4, dy=-1, arm=100), dict(lean=2, arm=105)]),
        ("death", 5, 6, False, [dict(down=d, lean=l, arm=80 + d * 2) for d, l in ((0, 2), (5, 4), (10, 5), (14, 6), (17, 6))]),
    ]
    if with_ranged:
        rows.append(("ranged", 4, 8, False, [dict(arm=a) for a in (250, 260, 265, 255)]))
        rows.append(("jump_landing", 3, 10, False, [dict(crouch=8, arm=150), dict(crouch=5, arm=140), dict(crouch=2, arm=120)]))
    return rows


def dark_warrior(c, **kw):
    knight(c, DARK, **kw)
    # the horned helm: the dark warrior's signature shape
    dy = kw.get("dy", 0.0) + kw.get("crouch", 0.0) + kw.get("down", 0.0) * 1.3
    cx = kw.get("lean", 0.0)
    hx, hy = cx - 3, -62 + dy
    c.poly([(hx - 10, hy - 6), (hx - 17, hy - 16), (hx - 15, hy - 24), (hx - 6, hy - 10)], "#4A4560", sw=1.5)


def crystal_knight(c, **kw):
    # crystal shards rising behind the shoulders: the knight's signature shape
    dy = kw.get("dy", 0.0) + kw.get("crouch", 0.0) + kw.get("down", 0.0)
    cx = kw.get("lean", 0.0)
    ty = -38 + dy
    for k, (ox, h) in enumerate(((6, 20), (12, 26), (18, 16))):
        c.poly([(cx + ox - 3, ty - 10), (cx + ox, ty - 10 - h), (cx + ox + 3, ty - 10)], "#7FE3F2" if k != 1 else "#3FB8C9", sw=1.5)
    knight(c, CRYSTAL, **kw)
    c.poly([(cx - 16, ty - 12), (cx - 12, ty - 22), (cx - 8, ty - 12)], "#7FE3F2", sw=1.5)


# ------------------------------------------------------------------ bloodfiend, faces left
BLOOD, BLOOD_D, BLOOD_L, NIGHT, NIGHT_L, PALE = "#B01E3A", "#7A1228", "#D94A62", "#2A1418", "#4A2A30", "#E6D8D0"


def bloodfiend(c, dy=0.0, lean=0.0, arm=100.0, spread=0.0, down=0.0, blur=0.0, glow=0.0):
    cx = lean
    ty = -40 + dy + down
    # the cape: a wide bell that spreads when casting
    w = 20 + spread * 8
    c.poly([(cx - 10, ty - 14), (cx + 10, ty - 14), (cx + w, ty + 36 - down), (cx - w, ty + 36 - down)], NIGHT)
    c.poly([(cx - 6, ty - 10), (cx + 6, ty - 10), (cx + w - 6, ty + 34 - down), (cx - w + 6, ty + 34 - down)], BLOOD_D, stroke=False)
    if blur > 0:
        for k in range(3):
            c.rect(cx + 14 + k * 6, ty + 4 + k * 8, 8 - k * 2, 2, BLOOD_L, stroke=False)
    # body
    c.rect(cx - 10, ty - 14, 20, 26, BLOOD)
    c.rect(cx - 8, ty - 12, 6, 8, BLOOD_L, stroke=False)
    c.rect(cx - 10, ty + 6, 20, 3, NIGHT, stroke=False)
    # high collar
    c.poly([(cx - 13, ty - 12), (cx - 15, ty - 30), (cx - 6, ty - 18)], BLOOD_D, sw=1.5)
    c.poly([(cx + 13, ty - 12), (cx + 15, ty - 30), (cx + 6, ty - 18)], BLOOD_D, sw=1.5)
    # head
    hx, hy = cx - 2, ty - 24 + down * 0.3
    c.ellipse(hx, hy, 9, 10, PALE)
    c.poly([(hx - 8, hy - 6), (hx - 12, hy - 18), (hx - 3, hy - 9)], NIGHT_L, sw=1.5)
    c.poly([(hx + 6, hy - 7), (hx + 9, hy - 19), (hx + 2, hy - 10)], NIGHT_L, sw=1.5)
    c.rect(hx - 8, hy - 10, 16, 4, NIGHT, stroke=False)
    c.rect(hx - 6, hy - 1, 3, 2, BLOOD if glow < 0.5 else "#FF5A6E", stroke=False)
    c.rect(hx + 1, hy - 1, 3, 2, BLOOD if glow < 0.5 else "#FF5A6E", stroke=False)
    c.rect(hx - 3, hy + 5, 1, 2, "#F4F1E8", stroke=False)
    c.rect(hx + 1, hy + 5, 1, 2, "#F4F1E8", stroke=False)
    # the casting arm, a claw toward the facing side (-x)
    shoulder = (cx - 8, ty - 8)
    hand = polar(shoulder, arm + 90, 16)
    c.line(shoulder, hand, INK, 7)
    c.line(shoulder, hand, BLOOD, 4)
    c.ellipse(hand[0], hand[1], 3.5, 3.5, PALE, w=1.5)
    if glow > 0:
        c.ellipse(hand[0] - 2, hand[1], 2 + glow * 3, 2 + glow * 3, "#FF5A6E", stroke=False)


def bloodfiend_rows():
    return [
        ("idle", 2, 3, True, [dict(), dict(dy=1, spread=0.2)]),
        ("walk", 4, 6, True, [dict(lean=1), dict(dy=-1.5), dict(lean=-1), dict(dy=-1.5)]),
        ("ranged", 3, 8, False, [dict(arm=60, glow=0.3), dict(arm=80, glow=0.7, spread=0.3), dict(arm=90, glow=1.0, spread=0.5)]),
        ("attack", 4, 8, True, [dict(arm=90, glow=1, spread=1), dict(arm=95, glow=0.8, spread=0.8, dy=-1),
                                dict(arm=90, glow=1, spread=1), dict(arm=85, glow=0.8, spread=0.9, dy=-1)]),
        ("shift", 3, 10, False, [dict(lean=3, blur=1, spread=0.6), dict(lean=5, blur=1, spread=0.8), dict(lean=2, blur=1, spread=0.4)]),
        ("hit", 2, 8, False, [dict(lean=4, dy=-1), dict(lean=2)]),
        ("death", 5, 6, False, [dict(down=d, spread=d / 10.0, arm=140) for d in (0, 6, 12, 18, 22)]),
    ]


def crystal_projectile():
    small_svg("enemy_boss_crystal_knight", "projectile", 12, 8, [
        f'<path d="M0.5 4 L4 0.5 L11.5 4 L4 7.5 Z" fill="#7FE3F2" stroke="{INK}" stroke-linejoin="round"/>',
        f'<path d="M4 2 L9 4 L4 4 Z" fill="#F4F1E8"/>',
        f'<path d="M4 4 L9 4 L4 6 Z" fill="#3FB8C9"/>',
    ])


def landing(folder, burst, burst_l, chip):
    """A landing: a burst (row 0) and a dust cloud (row 1), 64 x 64 cells, centre (32, 40)."""
    out = []
    for i in range(4):
        cx, cy = i * 64 + 32, 40
        r = 8 + i * 5
        pts = []
        for k in range(10):
            a = math.radians(k * 36 + i * 9)
            rr = r if k % 2 == 0 else r * 0.55
            pts.append(f"{f(cx + math.cos(a) * rr)} {f(cy + math.sin(a) * rr * 0.6)}")
        out.append(f'<polygon points="{" ".join(pts)}" fill="{burst}" stroke="{INK}" stroke-linejoin="round"/>')
        out.append(f'<ellipse cx="{cx}" cy="{cy}" rx="{f(r * 0.45)}" ry="{f(r * 0.25)}" fill="{burst_l}"/>')
        for k in range(5):
            a = math.radians(200 + k * 35)
            d = 6 + i * 6
            out.append(f'<polygon points="{f(cx + math.cos(a) * d)} {f(cy + math.sin(a) * d * 0.7 - 3)} {f(cx + math.cos(a) * d + 2.5)} {f(cy + math.sin(a) * d * 0.7)} {f(cx + math.cos(a) * d)} {f(cy + math.sin(a) * d * 0.7 + 3)} {f(cx + math.cos(a) * d - 2.5)} {f(cy + math.sin(a) * d * 0.7)}" fill="{chip}" stroke="{INK}" stroke-width="1"/>')
    for i in range(4):
        cx, cy = i * 64 + 32, 64 + 44
        for k in range(5):
            ox = (k - 2) * (5 + i * 3)
            rr = 5 + i * 2 - abs(k - 2)
            out.append(f'<ellipse cx="{f(cx + ox)}" cy="{f(cy - abs(k - 2) * 2 - i)}" rx="{f(rr)}" ry="{f(rr * 0.7)}" fill="#C9D3F0" opacity="{0.9 - i * 0.2:.2f}"/>')
    small_svg(folder, "landing", 256, 128, out)
    with open(os.path.join(ROOT, folder, "landing.frames.json"), "w") as o:
        json.dump({"cell": [64, 64], "origin": [32, 40], "animations": [
            {"name": "explosion", "row": 0, "frames": 4, "fps": 12, "loop": False},
            {"name": "smoke", "row": 1, "frames": 4, "fps": 10, "loop": False}]}, o, indent=1)


# ------------------------------------------------------------------ corruption lord, faces left
CORRUPT = ("#5A3A6A", "#3E2750", "#7A5A8A", "#8FD14A", "#8FD14A", "#5C8A3A")


def corruption(c, horns=True, ooze=0.0, **kw):
    knight(c, CORRUPT, crest=False, **kw)
    dy = kw.get("dy", 0.0) + kw.get("crouch", 0.0) + kw.get("down", 0.0)
    cx = kw.get("lean", 0.0)
    hx, hy = cx - 3, -62 + dy
    if horns:
        c.poly([(hx - 9, hy - 8), (hx - 18, hy - 22), (hx - 4, hy - 10)], "#8FD14A", sw=1.5)
        c.poly([(hx + 7, hy - 8), (hx + 14, hy - 24), (hx + 2, hy - 10)], "#8FD14A", sw=1.5)
    for k in range(3):
        c.ellipse(cx - 8 + k * 7, -24 + dy + (k % 2) * 3 + ooze * 2, 2.5, 3 + ooze, "#B6F26B", stroke=False)


def corruption_rows():
    a1 = [dict(arm=200 + (k % 2) * 60, lean=2 - (k % 2) * 4) for k in range(9)] + \
         [dict(arm=260, lean=4, dy=-2), dict(arm=150, lean=-7, ooze=1), dict(arm=120, lean=-6, ooze=1)]
    a3 = [dict(arm=210, lean=2), dict(arm=260, lean=3), dict(arm=150, lean=-5), dict(arm=200, lean=2),
          dict(arm=260, lean=3), dict(arm=150, lean=-5), dict(arm=170, lean=0), dict(arm=250, lean=4, dy=-2),
          dict(arm=275, lean=5, dy=-3), dict(arm=130, lean=-8, ooze=1), dict(arm=120, lean=-8, ooze=1),
          dict(arm=118, lean=-6, ooze=1), dict(arm=115, lean=-3)]
    return [
        ("idle", 2, 3, True, [dict(), dict(dy=1, arm=112, ooze=0.5)]),
        ("walk", 4, 6, True, [dict(step=2), dict(dy=-1.5), dict(step=-2), dict(dy=-1.5)]),
        ("attack1", 12, 5, False, a1),
        ("attack2", 6, 8, False, [dict(arm=a, lean=l) for a, l in ((210, 3), (250, 4), (140, -6), (230, 3), (130, -7), (120, -2))]),
        ("attack3", 13, 5, False, a3),
        ("charge_attack", 3, 8, True, [dict(crouch=3, arm=10, lean=-3), dict(crouch=4, arm=5, lean=-4), dict(crouch=3, arm=8, lean=-3)]),
        ("confused", 3, 6, True, [dict(crouch=2, arm=40, ooze=1), dict(crouch=4, arm=30, ooze=0.5), dict(crouch=3, arm=35, ooze=1)]),
        ("hit", 2, 8, False, [dict(lean=4, dy=-1, arm=100), dict(lean=2, arm=105)]),
        ("death", 5, 6, False, [dict(down=d, lean=l, arm=80 + d * 2, ooze=1) for d, l in ((0, 2), (5, 4), (10, 5), (14, 6), (17, 6))]),
    ]


# ------------------------------------------------------------------ robed casters (element mage, cursed spirit), face right
MAGE = dict(robe="#4F7BFF", robe_d="#2F4FB8", robe_l="#8FB0FF", trim="#FFD447", skin="#F2C7A0", orb="#FFD447", hat=True)
SPIRIT = dict(robe="#B873FF", robe_d="#7A3FC0", robe_l="#E6E0FF", trim="#E6E0FF", skin="#E6E0FF", orb="#E6E0FF", hat=False)


def robed(c, pal, dy=0.0, lean=0.0, arm=-60.0, staff_up=0.0, down=0.0, glow=0.0, blur=0.0, float_=0.0):
    cx = lean
    base = -float_
    ty = -38 + dy + down + base
    # robe: a bell from the shoulders to the ground (a spirit fades into a wisp instead)
    if pal["hat"]:
        c.poly([(cx - 9, ty - 10), (cx + 9, ty - 10), (cx + 17, -2 + base), (cx - 17, -2 + base)], pal["robe"])
        c.poly([(cx - 17, -2 + base), (cx + 17, -2 + base), (cx + 15, -6 + base), (cx - 15, -6 + base)], pal["trim"], stroke=False)
    else:
        c.poly([(cx - 9, ty - 10), (cx + 9, ty - 10), (cx + 15, ty + 22), (cx + 4, ty + 30), (cx - 2, ty + 38),
                (cx - 6, ty + 28), (cx - 15, ty + 22)], pal["robe"])
        c.poly([(cx - 4, ty + 26), (cx + 2, ty + 34), (cx + 6, ty + 24)], pal["robe_d"], stroke=False)
    c.poly([(cx - 5, ty - 8), (cx + 1, ty - 8), (cx - 3, ty + 20)], pal["robe_l"], stroke=False)
    c.rect(cx - 9, ty + 2, 18, 3, pal["trim"], stroke=False)
    if blur > 0:
        for k in range(3):
            c.rect(cx - 20 - k * 6, ty + 4 + k * 8, 8 - k * 2, 2, pal["robe_l"], stroke=False)
    # head
    hx, hy = cx + 1, ty - 18 + down * 0.3
    c.ellipse(hx, hy, 8, 8, pal["skin"])
    c.rect(hx + 2, hy - 1, 2, 3, "#1C1A26", stroke=False)
    c.rect(hx + 6, hy - 1, 1, 3, "#1C1A26", stroke=False)
    if pal["hat"]:
        c.poly([(hx - 12, hy - 4), (hx + 12, hy - 4), (hx + 2, hy - 26), (hx + 8, hy - 28)], pal["robe"])
        c.rect(hx - 12, hy - 6, 24, 3, pal["trim"], stroke=False)
    else:
        c.poly([(hx - 10, hy + 2), (hx - 8, hy - 10), (hx, hy - 14), (hx + 8, hy - 10), (hx + 10, hy + 2), (hx, hy - 4)], pal["robe_d"], sw=1.5)
        c.rect(hx + 1, hy - 1, 3, 3, pal["trim"], stroke=False)
        c.rect(hx + 6, hy - 1, 2, 3, pal["trim"], stroke=False)
    # the casting arm and staff toward +x
    shoulder = (cx + 6, ty - 6)
    hand = polar(shoulder, arm, 13)
    c.line(shoulder, hand, INK, 7)
    c.line(shoulder, hand, pal["robe"], 4)
    # the staff stays inside its cell (the cell top is 88 px above the feet)
    top = (hand[0] + 2, max(-80.0, hand[1] - 26 - staff_up * 4))
    bottom = (hand[0] - 1, hand[1] + 16)
    c.line(bottom, top, INK, 4)
    c.line(bottom, top, "#A9774B", 2)
    c.ellipse(top[0], top[1] - 3, 4 + glow * 2, 4 + glow * 2, pal["orb"])
    if glow > 0.4:
        c.ellipse(top[0] - 1, top[1] - 4, 1.5, 1.5, "#F4F1E8", stroke=False)
    c.ellipse(hand[0], hand[1], 3, 3, pal["skin"], w=1.5)


def robed_rows(extra):
    rows = [
        ("idle", 2, 3, True, [dict(), dict(dy=1, float_=1)]),
        ("walk", 4, 6, True, [dict(lean=1), dict(dy=-1.5), dict(lean=-1), dict(dy=-1.5)]),
        ("confused", 3, 6, True, [dict(arm=-90, staff_up=1, glow=0.3), dict(arm=-95, staff_up=1.5, glow=0.6), dict(arm=-90, staff_up=1, glow=0.4)]),
        ("attack", 4, 8, False, [dict(arm=-30, glow=1), dict(arm=-10, glow=0.8, lean=2), dict(arm=0, glow=0.6, lean=3), dict(arm=-20, glow=0.3)]),
        ("shift", 3, 10, False, [dict(lean=-3, blur=1), dict(lean=-5, blur=1), dict(lean=-2, blur=1)]),
        ("hit", 2, 8, False, [dict(lean=-4, dy=-1), dict(lean=-2)]),
        ("death", 5, 6, False, [dict(down=d, arm=40) for d in (0, 6, 12, 18, 22)]),
    ]
    return rows + extra


def mage_rows():
    return robed_rows([
        ("elemental", 4, 8, True, [dict(arm=-100, staff_up=2, glow=1, float_=2), dict(arm=-105, staff_up=2.5, glow=0.8, float_=3),
                                    dict(arm=-100, staff_up=2, glow=1, float_=2), dict(arm=-95, staff_up=1.5, glow=0.7, float_=1)]),
        ("heal", 4, 6, True, [dict(arm=-70, glow=0.5, float_=1), dict(arm=-75, glow=0.8, float_=2), dict(arm=-70, glow=1, float_=3), dict(arm=-72, glow=0.8, float_=2)]),
    ])


def mage(c, **kw):
    robed(c, MAGE, **kw)


def spirit(c, **kw):
    kw["float_"] = kw.get("float_", 0.0) + 4
    robed(c, SPIRIT, **kw)


def mage_extras():
    small_svg("enemy_boss_element_mage", "projectile", 12, 8, [
        f'<path d="M0.5 4 Q3 0.5 8 1.5 Q11.5 4 8 6.5 Q3 7.5 0.5 4 Z" fill="#4F7BFF" stroke="{INK}" stroke-linejoin="round"/>',
        f'<path d="M4 3 Q7 2.5 9 4 Q7 5 4 5 Z" fill="#8FB0FF"/>',
        f'<rect x="7" y="3" width="2" height="2" fill="#FFD447"/>',
    ])
    small_svg("enemy_boss_element_mage", "element_orb", 10, 10, [
        f'<circle cx="5" cy="5" r="4.5" fill="#FFD447" stroke="{INK}"/>',
        f'<circle cx="5.5" cy="5.5" r="2.5" fill="#F4F1E8"/>',
        f'<rect x="3" y="2" width="2" height="2" fill="#F4F1E8"/>',
    ])
    # the heal effect: green crosses rising round a faint ring, 48 x 48 cells, four frames
    out = []
    for i in range(4):
        ox = i * 48
        out.append(f'<ellipse cx="{ox + 24}" cy="40" rx="18" ry="5" fill="none" stroke="#7CC46A" stroke-width="2" opacity="0.7"/>')
        for k in range(3):
            x = ox + 10 + k * 14
            y = 36 - ((i * 8 + k * 11) % 30)
            out.append(f'<rect x="{x - 1}" y="{y - 4}" width="3" height="9" fill="#B6F26B" stroke="{INK}" stroke-width="1"/>')
            out.append(f'<rect x="{x - 4}" y="{y - 1}" width="9" height="3" fill="#B6F26B" stroke="{INK}" stroke-width="1"/>')
            out.append(f'<rect x="{x - 1}" y="{y - 1}" width="3" height="3" fill="#F4F1E8"/>')
    path = os.path.join(ROOT, "..", "Effects", "heal")
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, "heal.svg"), "w") as o:
        o.write('<svg xmlns="http://www.w3.org/2000/svg" width="192" height="48" viewBox="0 0 192 48">\n')
        o.write("\n".join(out))
        o.write("\n</svg>\n")
    with open(os.path.join(path, "heal.frames.json"), "w") as o:
        json.dump({"cell": [48, 48], "origin": [24, 40], "animations": [
            {"name": "idle", "row": 0, "frames": 4, "fps": 8, "loop": True}]}, o, indent=1)


def spirit_extras():
    small_svg("enemy_boss_cursed_spirit", "curse_projectile", 12, 8, [
        f'<path d="M0.5 4 L3 1.5 Q8 0.5 11 4 Q8 7.5 3 6.5 Z" fill="#B873FF" stroke="{INK}" stroke-linejoin="round"/>',
        f'<path d="M4 3 Q7 2.5 9 4 Q7 5 4 5 Z" fill="#E6E0FF"/>',
        f'<rect x="7" y="3" width="2" height="2" fill="#F4F1E8"/>',
    ])
    small_svg("enemy_boss_cursed_spirit", "curse_orb", 10, 10, [
        f'<circle cx="5" cy="5" r="4.5" fill="#B873FF" stroke="{INK}"/>',
        f'<circle cx="5.5" cy="5.5" r="2.5" fill="#E6E0FF"/>',
        f'<rect x="3" y="2" width="2" height="2" fill="#F4F1E8"/>',
    ])


if __name__ == "__main__":
    which = set(sys.argv[1:])
    if not which or "caster" in which:
        sheet("enemy_boss_caster", caster_sheet(), caster)
        caster_projectile()
    if not which or "dark_warrior" in which:
        sheet("enemy_boss_dark_warrior", knight_rows(), dark_warrior)
    if not which or "bloodfiend" in which:
        sheet("enemy_boss_bloodfiend", bloodfiend_rows(), bloodfiend)
    if not which or "crystal_knight" in which:
        crystal_projectile()
        sheet("enemy_boss_crystal_knight", knight_rows(with_ranged=True), crystal_knight)
        landing("enemy_boss_crystal_knight", "#7FE3F2", "#F4F1E8", "#D4DCE6")
    if not which or "corruption" in which:
        sheet("enemy_boss_corruption", corruption_rows(), corruption)
    if not which or "element_mage" in which:
        sheet("enemy_boss_element_mage", mage_rows(), mage)
        mage_extras()
    if not which or "cursed_spirit" in which:
        sheet("enemy_boss_cursed_spirit", robed_rows([]), spirit)
        spirit_extras()
