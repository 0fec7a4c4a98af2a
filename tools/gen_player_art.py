#!/usr/bin/env python3
"""Writes the player character's sheets under data/assets/Characters/Human/.

The body and the six hair sheets share one grid: 32 x 32 cells, feet at (16, 28), one row per
animation (idle, walk, run, roll, hit, death, attack, attack_2, attack_3, shoot), one column per
frame. Every frame is posed once; the body and each hair are drawn from the same pose, so a hair
cell always sits on the head of the body cell beside it.

Each drawable is drawn in two passes: first every outlined shape in ink with a 2 px stroke (so
1 px of ink shows outside the silhouette), then the fills on top. Rects sit on whole pixels.

Run from the repository root:  python3 tools/gen_player_art.py
"""

import json
import math
import os
import sys

CELL = 32
ORIGIN = (16, 28)
GROUND = 28

INK = "#1C1A26"
SKIN, SKIN_SH, SKIN_LT = "#F2C7A0", "#D39B76", "#FBE0C6"
CLOTH, CLOTH_SH, CLOTH_LT = "#4F6FA8", "#2F4672", "#7A96CC"
PANTS, PANTS_FAR = "#2F4672", "#24355A"
BOOT = "#6E4A2C"

HAIR_TONES = {
    "brown": ("#6B4226", "#4A2C18", "#8E5C35"),
    "blond": ("#D9A441", "#A8782A", "#F0CB72"),
}

# name, frames, fps, loop: row order is the sheet's row order.
ANIMATIONS = [
    ("idle", 4, 4, True),
    ("walk", 6, 8, True),
    ("run", 6, 12, True),
    ("roll", 10, 30, False),
    ("hit", 2, 8, False),
    ("death", 6, 8, False),
    ("attack", 4, 12, False),
    ("attack_2", 4, 12, False),
    ("attack_3", 5, 12, False),
    ("shoot", 3, 12, False),
]
COLUMNS = max(a[1] for a in ANIMATIONS)

# ---------------------------------------------------------------- geometry

IDENTITY = (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)  # x' = a x + c y + e, y' = b x + d y + f


def compose(m, n):
    """m after n."""
    a, b, c, d, e, f = m
    a2, b2, c2, d2, e2, f2 = n
    return (a * a2 + c * b2, b * a2 + d * b2, a * c2 + c * d2, b * c2 + d * d2,
            a * e2 + c * f2 + e, b * e2 + d * f2 + f)


def translate(x, y):
    return (1.0, 0.0, 0.0, 1.0, float(x), float(y))


def rotate_about(deg, cx, cy):
    r = math.radians(deg)
    c, s = math.cos(r), math.sin(r)
    # Snap quarter turns so that whole pixels stay whole.
    c, s = round(c, 12), round(s, 12)
    return compose(translate(cx, cy), compose((c, s, -s, c, 0.0, 0.0), translate(-cx, -cy)))


def apply(m, p):
    a, b, c, d, e, f = m
    return (a * p[0] + c * p[1] + e, b * p[0] + d * p[1] + f)


def rect(x, y, w, h):
    return ("rect", x, y, w, h)


def poly(*pts):
    return ("poly", list(pts))


def circle(cx, cy, r):
    return ("circle", cx, cy, r)


def octagon(x0, y0, x1, y1, k=1):
    return poly((x0 + k, y0), (x1 - k, y0), (x1, y0 + k), (x1, y1 - k), (x1 - k, y1), (x0 + k, y1),
                (x0, y1 - k), (x0, y0 + k))


def transform(m, shape):
    kind = shape[0]
    if kind == "rect":
        _, x, y, w, h = shape
        corners = [apply(m, p) for p in ((x, y), (x + w, y), (x + w, y + h), (x, y + h))]
        axis_aligned = abs(m[1]) < 1e-9 and abs(m[2]) < 1e-9 or abs(m[0]) < 1e-9 and abs(m[3]) < 1e-9
        if axis_aligned:
            xs = [p[0] for p in corners]
            ys = [p[1] for p in corners]
            return ("rect", min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys))
        return ("poly", corners)
    if kind == "poly":
        return ("poly", [apply(m, p) for p in shape[1]])
    _, cx, cy, r = shape
    x, y = apply(m, (cx, cy))
    return ("circle", x, y, r)


def bounds(shape):
    kind = shape[0]
    if kind == "rect":
        _, x, y, w, h = shape
        return x, y, x + w, y + h
    if kind == "poly":
        xs = [p[0] for p in shape[1]]
        ys = [p[1] for p in shape[1]]
        return min(xs), min(ys), max(xs), max(ys)
    _, cx, cy, r = shape
    return cx - r, cy - r, cx + r, cy + r


def num(v):
    v = round(v, 2)
    if abs(v - round(v)) < 1e-9:
        return str(int(round(v)))
    return ("%.2f" % v).rstrip("0")


def svg_shape(shape, ox, oy, fill=None):
    attr = ' fill="%s"' % fill if fill else ""
    kind = shape[0]
    if kind == "rect":
        _, x, y, w, h = shape
        return '<rect x="%s" y="%s" width="%s" height="%s"%s/>' % (num(x + ox), num(y + oy), num(w), num(h), attr)
    if kind == "poly":
        pts = " ".join("%s,%s" % (num(x + ox), num(y + oy)) for x, y in shape[1])
        return '<polygon points="%s"%s/>' % (pts, attr)
    _, cx, cy, r = shape
    return '<circle cx="%s" cy="%s" r="%s"%s/>' % (num(cx + ox), num(cy + oy), num(r), attr)


# A drawable's picture for one cell: a list of (shape, colour, outlined).


def render_cell(parts, ox, oy):
    outlined = [s for s, _, o in parts if o]
    out = []
    if outlined:
        out.append('<g fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round">' % (INK, INK))
        out.extend(svg_shape(s, ox, oy) for s in outlined)
        out.append("</g>")
    out.extend(svg_shape(s, ox, oy, c) for s, c, _ in parts)
    return "".join(out)


# ---------------------------------------------------------------- poses

HEAD_X, HEAD_Y = 12, 12      # head box 10 x 9 at rest: x 12..22, y 12..21
TORSO_X, TORSO_Y = 13, 21    # torso 8 x 4: x 13..21, y 21..25
HIP_Y = 25


def pose(**kw):
    """Offsets of a frame. A pose without legs stands square (legs side by side); legs given as
    (stride, lift) step from the hips' middle, so +2 / -2 puts the near foot ahead and the far one behind,
    and 0 / 0 brings them together as they pass."""
    p = dict(bx=0, by=0, hx=0, hy=0, near_leg=(0, 0), far_leg=(0, 0), near_arm=(0, 0), far_arm=(0, 0),
             eyes="open", rot=0, tuck=False)
    striding = "near_leg" in kw or "far_leg" in kw
    p.update(kw)
    if striding:
        p["near_leg"] = (p["near_leg"][0] + 1, p["near_leg"][1])
        p["far_leg"] = (p["far_leg"][0] - 1, p["far_leg"][1])
    return p


def anim_poses():
    P = pose
    idle = [P(), P(), P(hy=1), P(hy=1)]
    walk = [
        P(near_leg=(2, 0), far_leg=(-2, 0), near_arm=(-1, 0), far_arm=(1, 0)),
        P(by=1, near_leg=(1, 0), far_leg=(-1, 0), near_arm=(-1, 0), far_arm=(1, 0)),
        P(near_leg=(0, 0), far_leg=(0, 1)),
        P(near_leg=(-2, 0), far_leg=(2, 0), near_arm=(1, 0), far_arm=(-1, 0)),
        P(by=1, near_leg=(-1, 0), far_leg=(1, 0), near_arm=(1, 0), far_arm=(-1, 0)),
        P(near_leg=(0, 1), far_leg=(0, 0)),
    ]
    run = [
        P(hx=1, near_leg=(3, 0), far_leg=(-3, 1), near_arm=(-2, 0), far_arm=(2, -1)),
        P(hx=1, by=1, near_leg=(1, 0), far_leg=(-1, 0), near_arm=(-1, 0), far_arm=(1, 0)),
        P(hx=1, by=-1, near_leg=(0, 0), far_leg=(1, 1)),
        P(hx=1, near_leg=(-3, 1), far_leg=(3, 0), near_arm=(2, -1), far_arm=(-2, 0)),
        P(hx=1, by=1, near_leg=(-1, 0), far_leg=(1, 0), near_arm=(1, 0), far_arm=(-1, 0)),
        P(hx=1, by=-1, near_leg=(1, 1), far_leg=(0, 0)),
    ]
    # A full forward (clockwise) tumble in eight steps, then landing in a crouch and rising.
    roll = [P(tuck=True, rot=45 * k, eyes="closed") for k in range(8)]
    roll += [P(by=2, hx=1, near_leg=(1, 0), far_leg=(-1, 0), eyes="closed"),
             P(by=1, near_leg=(1, 0), far_leg=(-1, 0))]
    hit = [P(bx=-1, hx=-1, near_leg=(-1, 0), near_arm=(0, -1), far_arm=(0, -1), eyes="hurt"),
           P(bx=-1, near_leg=(-1, 0), eyes="closed")]
    death = [
        P(bx=-1, hx=-1, near_leg=(-1, 0), near_arm=(0, -1), far_arm=(0, -1), eyes="hurt"),
        P(by=1, hx=-1, near_leg=(1, 0), far_leg=(-1, 0), eyes="closed"),
        P(rot=-30, near_leg=(1, 0), far_leg=(-1, 0), eyes="out"),
        P(rot=-60, near_leg=(1, 0), far_leg=(-1, 0), eyes="out"),
        P(rot=-90, bounce=1, eyes="out"),
        P(rot=-90, eyes="out"),
    ]
    attack = [
        P(bx=-1, hx=-1, near_leg=(1, 0), far_leg=(-1, 0), near_arm=(-1, -1), far_arm=(-1, 0)),
        P(bx=1, hx=1, near_leg=(2, 0), far_leg=(-2, 0), near_arm=(1, 0), far_arm=(2, 0)),
        P(bx=1, hx=1, by=1, near_leg=(2, 0), far_leg=(-2, 0), near_arm=(1, 0), far_arm=(1, 1)),
        P(near_leg=(1, 0), far_leg=(-1, 0)),
    ]
    attack_2 = [
        P(by=1, near_leg=(1, 0), far_leg=(-1, 0), near_arm=(0, 0), far_arm=(-1, 0)),
        P(by=-1, hx=1, near_leg=(1, 0), far_leg=(-1, 1), near_arm=(0, -1), far_arm=(1, -2)),
        P(hx=1, near_leg=(2, 0), far_leg=(-1, 0), near_arm=(1, 0), far_arm=(2, -1)),
        P(near_leg=(1, 0), far_leg=(-1, 0)),
    ]
    attack_3 = [
        P(by=1, bx=-1, hx=-1, near_leg=(0, 0), far_leg=(-1, 0), near_arm=(-1, 0), far_arm=(-1, 0)),
        P(by=-2, near_leg=(1, 1), far_leg=(-1, 1), near_arm=(0, -1), far_arm=(1, -2)),
        P(bx=2, hx=1, by=1, near_leg=(3, 0), far_leg=(-2, 0), near_arm=(2, 0), far_arm=(2, 0), eyes="fierce"),
        P(bx=2, hx=1, by=1, near_leg=(3, 0), far_leg=(-2, 0), near_arm=(1, 1), far_arm=(2, 1), eyes="fierce"),
        P(bx=1, near_leg=(2, 0), far_leg=(-1, 0)),
    ]
    shoot = [
        P(near_leg=(1, 0), far_leg=(-1, 0), far_arm=(1, 0)),
        P(bx=-1, hx=-1, near_leg=(1, 0), far_leg=(-1, 0), far_arm=(0, 0)),
        P(near_leg=(1, 0), far_leg=(-1, 0), far_arm=(1, 0)),
    ]
    table = dict(idle=idle, walk=walk, run=run, roll=roll, hit=hit, death=death, attack=attack,
                 attack_2=attack_2, attack_3=attack_3, shoot=shoot)
    for name, frames, _, _ in ANIMATIONS:
        assert len(table[name]) == frames, name
    return table


# ---------------------------------------------------------------- body


def face(eyes, hx, hy):
    """Eyes and mouth in cell space for a head box whose corner is (hx, hy)."""
    e = []
    if eyes == "open":
        e += [rect(hx + 5, hy + 5, 1, 2), rect(hx + 8, hy + 5, 1, 2)]
    elif eyes == "fierce":
        e += [rect(hx + 5, hy + 5, 1, 2), rect(hx + 8, hy + 5, 1, 2), rect(hx + 7, hy + 7, 2, 1)]
    elif eyes == "hurt":
        e += [rect(hx + 4, hy + 6, 2, 1), rect(hx + 7, hy + 6, 2, 1), rect(hx + 6, hy + 7, 2, 1)]
    elif eyes == "out":  # dots read the same at any turn
        e += [rect(hx + 5, hy + 6, 1, 1), rect(hx + 8, hy + 6, 1, 1)]
    else:  # closed
        e += [rect(hx + 4, hy + 6, 2, 1), rect(hx + 7, hy + 6, 2, 1)]
    return [(s, INK, False) for s in e]


def head_parts(hx, hy, eyes):
    return [
        (octagon(hx, hy, hx + 10, hy + 9), SKIN, True),
        (poly((hx + 9, hy + 1), (hx + 10, hy + 2), (hx + 10, hy + 8), (hx + 9, hy + 9), (hx + 1, hy + 9),
              (hx + 1, hy + 8), (hx + 9, hy + 8)), SKIN_SH, False),
        (rect(hx + 2, hy + 4, 2, 1), SKIN_LT, False),
    ] + face(eyes, hx, hy)


def upright_body(p):
    """Parts of a standing pose, in cell space before the pose's turn; returns (parts, head corner)."""
    bx, by = p["bx"], p["by"]
    hx, hy = HEAD_X + bx + p["hx"], HEAD_Y + by + p["hy"]
    tx, ty = TORSO_X + bx, TORSO_Y + by
    parts = []

    def arm(dx, dy, left, sleeve, hand, light):
        x, y = left + dx, ty + dy
        out = [(rect(x, y, 2, 4), sleeve, True), (rect(x, y + 3, 2, 1), hand, False)]
        if light:
            out.append((rect(x, y, 1, 1), light, False))
        return out

    def leg(dx, lift, left, pants):
        x = left + dx
        top = HIP_Y + by
        foot = GROUND - 1 - lift
        out = []
        if foot > top:
            out.append((rect(x, top, 3, foot - top), pants, True))
        out.append((rect(x, foot, 4, 1), BOOT, True))
        return out

    parts += arm(*p["far_arm"], tx + 8, CLOTH_SH, SKIN_SH, None)
    parts += leg(*p["far_leg"], 17 + min(bx, 0), PANTS_FAR)
    parts += leg(*p["near_leg"], 14 + min(bx, 0), PANTS)
    parts += [
        (rect(tx, ty, 8, 4), CLOTH, True),
        (rect(tx + 6, ty, 2, 3), CLOTH_SH, False),
        (rect(tx, ty, 3, 1), CLOTH_LT, False),
        (rect(tx, ty + 3, 8, 1), BOOT, False),
    ]
    parts += arm(*p["near_arm"], tx - 2, CLOTH, SKIN, CLOTH_LT)
    parts += head_parts(hx, hy, p["eyes"])
    return parts, (hx, hy)


def tucked_body(p):
    """The curled ball of the roll, upright (head top-right), before the roll's turn."""
    hx, hy = 14, 13
    parts = [
        (octagon(10, 17, 21, 28, 3), CLOTH, True),
        (poly((21, 20), (21, 25), (18, 28), (14, 28), (14, 27), (18, 27), (20, 25), (20, 20)), CLOTH_SH, False),
        (poly((10, 20), (13, 17), (16, 17), (16, 18), (13, 18), (11, 20), (11, 23), (10, 23)), CLOTH_LT, False),
        (rect(17, 21, 5, 4), PANTS, True),
        (rect(13, 25, 6, 2), BOOT, True),
        (rect(21, 22, 2, 2), SKIN, True),
    ]
    parts += head_parts(hx, hy, p["eyes"])
    return parts, (hx, hy)


def frame_transform(p, parts, head):
    """Turn of the pose: the roll spins round the ball's middle, the death falls back on the heels.
    Either way the body's lowest point rests on the ground line; the shift is worked out over every
    hair as well, so that each hair sheet gets the same one as the body."""
    if p["rot"] == 0 and not p["tuck"]:
        return IDENTITY
    if p["tuck"]:  # the ball turns round its middle
        m = rotate_about(p["rot"], 16, 21)
        dx = 0
    else:
        m = rotate_about(p["rot"], 16, 28)
        dx = round(6 * abs(p["rot"]) / 90)
    own = [transform(m, s) for s, _, _ in parts]
    shapes = list(own)
    for style in HAIRS:
        shapes += [s for s, _, _ in hair_frame(style, m, head)]
    box = [bounds(s) for s in shapes]
    left, right, low = min(b[0] for b in box), max(b[2] for b in box), max(b[3] for b in box)
    # Keep the ink 1 px clear of the cell's sides.
    if right + dx > 29.5:
        dx -= math.ceil(right + dx - 29.5)
    if left + dx < 2.5:
        dx += math.ceil(2.5 - left - dx)
    # The body rests on the ground; hair may spread up to 2 px past it (onto the floor) but no lower.
    dy = round(GROUND - max(bounds(s)[3] for s in own)) - p.get("bounce", 0)
    if low + dy > GROUND + 2:
        dy -= math.ceil(low + dy - GROUND - 2)
    return compose(translate(dx, dy), m)


def body_frame(p):
    parts, head = (tucked_body if p["tuck"] else upright_body)(p)
    m = frame_transform(p, parts, head)
    return [(transform(m, s), c, o) for s, c, o in parts], m, head


# ---------------------------------------------------------------- hair

# Each style in head space: the head box is x 0..10, y 0..9, the eyes sit at x 5 and 8 from y 5.
# Fringes stay at y <= 3 over the face so the ink under them never touches the eyes.


def hair_style(style):
    B, S, L = "base", "shade", "light"
    if style == "Bowl":
        return "brown", [
            (poly((-1, 7), (-1, 1), (0, 0), (2, -1), (8, -1), (10, 0), (11, 1), (11, 3), (3, 3), (3, 7)), B, True),
            (rect(4, 2, 7, 1), S, False),
            (rect(-1, 6, 4, 1), S, False),
            (rect(1, 0, 3, 1), L, False),
        ]
    if style == "Long":
        return "blond", [
            (poly((-1, 10), (-1, 1), (0, 0), (2, -1), (8, -1), (10, 0), (11, 1), (11, 3), (9, 3), (7, 2), (5, 3),
                  (3, 3), (3, 10), (2, 11), (0, 11)), B, True),
            (rect(2, 4, 1, 6), S, False),
            (rect(6, 1, 4, 1), S, False),
            (rect(1, 0, 3, 1), L, False),
            (rect(0, 2, 1, 4), L, False),
        ]
    if style == "Curly":
        blobs = [(1, 1), (4, 0), (7, 0), (9.5, 1.5), (0, 4), (1, 6.5)]
        return "brown", [(circle(x, y, 2), B, True) for x, y in blobs] + [
            (rect(0, 0, 10, 2), B, False),
            (rect(0, 2, 2, 5), B, False),
            (rect(8, 1, 2, 1), S, False),
            (rect(0, 7, 2, 1), S, False),
            (rect(3, -1, 2, 1), L, False),
            (rect(0, 0, 2, 1), L, False),
        ]
    if style == "Mop":
        return "blond", [
            (poly((-2, 7), (-2, 1), (0, -1), (3, -2), (8, -2), (11, -1), (12, 1), (12, 3), (10, 4), (9, 3), (7, 4),
                  (5, 3), (4, 4), (3, 3), (3, 6), (1, 8), (-1, 8)), B, True),
            (rect(5, 2, 6, 1), S, False),
            (rect(-1, 6, 3, 1), S, False),
            (rect(1, -1, 3, 1), L, False),
            (rect(-1, 1, 1, 2), L, False),
        ]
    if style == "Short":
        return "brown", [
            (poly((-1, 5), (-1, 1), (1, -1), (8, -1), (10, -2), (11, 0), (11, 2), (4, 2), (2, 3), (2, 5)), B, True),
            (rect(4, 1, 6, 1), S, False),
            (rect(1, -1, 3, 1), L, False),
        ]
    if style == "Spikey":
        return "blond", [
            (poly((2, 6), (-1, 6), (-3, 4), (-1, 3), (-2, 1), (0, 0), (1, -2), (3, -1), (4, -3), (6, -1), (7, -3),
                  (9, -1), (12, -2), (11, 1), (11, 3), (3, 3)), B, True),
            (rect(4, 2, 7, 1), S, False),
            (rect(-1, 5, 3, 1), S, False),
            (rect(1, 0, 3, 1), L, False),
        ]
    raise ValueError(style)


HAIRS = ["Bowl", "Long", "Curly", "Mop", "Short", "Spikey"]


def hair_frame(style, m, head):
    tone_name, shapes = hair_style(style)
    base, shade, light = HAIR_TONES[tone_name]
    colour = dict(base=base, shade=shade, light=light)
    place = compose(m, translate(*head))
    return [(transform(place, s), colour[t], o) for s, t, o in shapes]


# ---------------------------------------------------------------- files


def svg_document(w, h, cells):
    head = '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (w, h, w, h)
    return head + "\n" + "\n".join(c for c in cells if c) + "\n</svg>\n"


def frames_json():
    anims = [{"name": n, "row": i, "frames": f, "fps": fps, "loop": loop}
             for i, (n, f, fps, loop) in enumerate(ANIMATIONS)]
    lines = ['{"cell": [%d, %d], "origin": [%d, %d], "animations": [' % (CELL, CELL, ORIGIN[0], ORIGIN[1])]
    lines.append(",\n".join("  " + json.dumps(a, ensure_ascii=False) for a in anims))
    lines.append("]}")
    return "\n".join(lines) + "\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "assets", "Characters", "Human")
    root = os.path.normpath(root)
    poses = anim_poses()
    frames = {}  # (row, col) -> (body parts, transform, head corner)
    for row, (name, count, _, _) in enumerate(ANIMATIONS):
        for col in range(count):
            frames[(row, col)] = body_frame(poses[name][col])

    w, h = CELL * COLUMNS, CELL * len(ANIMATIONS)

    def sheet(draw):
        cells = [render_cell(draw(*frames[k]), k[1] * CELL, k[0] * CELL) for k in sorted(frames)]
        return svg_document(w, h, cells)

    write(os.path.join(root, "body.svg"), sheet(lambda parts, m, head: parts))
    write(os.path.join(root, "body.frames.json"), frames_json())
    for style in HAIRS:
        name = style.lower()
        write(os.path.join(root, "hair", name + ".svg"), sheet(lambda parts, m, head, s=style: hair_frame(s, m, head)))
        write(os.path.join(root, "hair", name + ".frames.json"), frames_json())

    # The soft ground shadow, its own drawable, centred on the feet.
    write(os.path.join(root, "shadow.svg"),
          svg_document(16, 6, ['<ellipse cx="8" cy="3" rx="7" ry="2.5" fill="#000000" opacity="0.3"/>']))

    # The roll's first frame on its own, with the starting hair, as the roll's icon.
    parts, m, head = frames[(3, 0)]
    icon = render_cell(parts, 0, 0) + render_cell(hair_frame("Bowl", m, head), 0, 0)
    write(os.path.join(root, "ROLL", "base_roll_strip10_动画 2_0.svg"), svg_document(CELL, CELL, [icon]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
