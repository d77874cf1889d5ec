#!/usr/bin/env python3
"""Draws KVET's pictures: banner.bmp, titlebar.bmp and kvet.ico.

Standard library only. No randomness, no time stamps and a fixed order for
every choice (palette boxes, colour look-ups), so every run writes the same
bytes and the committed files can be regenerated and compared.

Usage: make_pictures.py [output-directory]   (default: this script's folder)
"""

import os
import struct
import sys

# --------------------------------------------------------------------------
# File writers


def bmp8_bytes(width, height, palette, rows):
    """An uncompressed 8-bit BI_RGB bitmap file; rows are given top-down."""
    stride = (width + 3) & ~3
    pad = bytes(stride - width)
    body = bytearray()
    for row in reversed(rows):  # DIBs with a positive height are bottom-up
        body += bytes(row) + pad
    pal = bytearray()
    for r, g, b in palette + [(0, 0, 0)] * (256 - len(palette)):
        pal += bytes((b, g, r, 0))
    offset = 14 + 40 + len(pal)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0,
                       len(body), 2835, 2835, 256, 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    return head + info + bytes(pal) + bytes(body)


def ico4_bytes(palette, rows, opaque):
    """A one-image 32 x 32, 16-colour icon with its AND (transparency) mask."""
    size = 32
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):
        for x in range(0, size, 2):
            xor.append(rows[y][x] << 4 | rows[y][x + 1])
        bits = 0
        for x in range(size):
            bits = bits << 1 | (0 if opaque[y][x] else 1)
        mask += struct.pack(">I", bits)
    pal = bytearray()
    for r, g, b in palette:
        pal += bytes((b, g, r, 0))
    # An icon's DIB header counts the XOR and AND halves in its height.
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                       len(xor) + len(mask), 0, 0, 0, 0)
    image = info + bytes(pal) + bytes(xor) + bytes(mask)
    head = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4,
                        len(image), 6 + 16)
    return head + entry + image


# --------------------------------------------------------------------------
# Colour helpers


def clamp8(v):
    return 0 if v < 0 else 255 if v > 255 else int(v + 0.5)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def ramp(stops, t):
    """Colour at t on a piecewise-linear ramp of (position, colour) stops."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0))
    return stops[-1][1]


def quantize(image, reserved):
    """Reduce an RGB image to a palette of at most 256 colours.

    `reserved` colours come first and stay exact (the black background must
    not drift); the rest are found by median cut over the pixel counts.
    Returns (palette, rows of indices).
    """
    counts = {}
    for row in image:
        for c in row:
            counts[c] = counts.get(c, 0) + 1
    fixed = set(reserved)
    boxes = [sorted(((c, n) for c, n in counts.items() if c not in fixed))]
    free = 256 - len(reserved)
    if len(boxes[0]) <= free:
        palette = list(reserved) + [c for c, _ in boxes[0]]
    else:
        boxes = _median_cut(boxes[0], free)
        palette = list(reserved) + [_box_mean(b) for b in boxes]
    lookup = {}
    for i, c in enumerate(reserved):
        lookup[c] = i
    for c in sorted(counts):
        if c not in lookup:
            lookup[c] = _nearest(palette, c)
    return palette, [[lookup[c] for c in row] for row in image]


def _median_cut(items, limit):
    boxes = [items]
    while len(boxes) < limit:
        best, best_score, best_axis = None, 0, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for axis in range(3):
                lo = min(c[axis] for c, _ in box)
                hi = max(c[axis] for c, _ in box)
                weight = sum(n for _, n in box)
                # Range weighted by population: busy, wide boxes split first.
                score = (hi - lo) * (weight ** 0.5)
                if score > best_score:
                    best, best_score, best_axis = i, score, axis
        if best is None:
            break
        box = sorted(boxes[best], key=lambda cn: (cn[0][best_axis], cn[0]))
        total = sum(n for _, n in box)
        run, cut = 0, 1
        for k, (_, n) in enumerate(box):
            run += n
            if run * 2 >= total:
                cut = min(max(k + 1, 1), len(box) - 1)
                break
        boxes[best:best + 1] = [box[:cut], box[cut:]]
    return boxes


def _box_mean(box):
    total = sum(n for _, n in box)
    return tuple((sum(c[i] * n for c, n in box) + total // 2) // total
                 for i in range(3))


def _nearest(palette, c):
    best, best_d = 0, None
    for i, p in enumerate(palette):
        d = (p[0] - c[0]) ** 2 + (p[1] - c[1]) ** 2 + (p[2] - c[2]) ** 2
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


# --------------------------------------------------------------------------
# Shapes


def fill_polygon(mask, width, height, points):
    """Set the cells of a byte mask whose centres lie inside the polygon."""
    n = len(points)
    ys = [p[1] for p in points]
    top = max(0, int(min(ys)))
    bottom = min(height - 1, int(max(ys)) + 1)
    for y in range(top, bottom + 1):
        sy = y + 0.5
        xs = []
        for i in range(n):
            x0, y0 = points[i]
            x1, y1 = points[(i + 1) % n]
            if (y0 <= sy < y1) or (y1 <= sy < y0):
                xs.append(x0 + (sy - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        for a, b in zip(xs[0::2], xs[1::2]):
            lo = max(0, int(a + 0.5))
            hi = min(width, int(b + 0.5))
            if hi > lo:
                mask[y * width + lo:y * width + hi] = b"\x01" * (hi - lo)


def coverage(mask, width, height, scale):
    """Downsample a supersampled byte mask to per-pixel coverage 0..1."""
    w, h = width // scale, height // scale
    area = scale * scale
    out = []
    for y in range(h):
        sums = [0] * width
        for sub in range(scale):
            base = (y * scale + sub) * width
            row = mask[base:base + width]
            for x in range(width):
                sums[x] += row[x]
        out.append([sum(sums[x * scale:(x + 1) * scale]) / area
                    for x in range(w)])
    return out


# Block letters in a box of the given width and height, stroke `s`; y grows
# downwards. Each letter is a list of convex polygons whose union is the glyph.

def letter_k(w, h, s):
    band = s * 1.18  # diagonals look thinner than verticals at equal width
    return [
        [(0, 0), (s, 0), (s, h), (0, h)],
        [(w - band, 0), (w, 0), (s * 0.7 + band, h * 0.64),
         (s * 0.7, h * 0.64)],
        [(s + w * 0.17, h * 0.36), (s + w * 0.17 + band, h * 0.36),
         (w, h), (w - band, h)],
    ]


def letter_v(w, h, s):
    band = s * 1.18
    mid = w / 2
    return [
        [(0, 0), (band, 0), (mid + band / 2, h), (mid - band / 2, h)],
        [(w - band, 0), (w, 0), (mid + band / 2, h), (mid - band / 2, h)],
    ]


def letter_e(w, h, s):
    bar = s * 0.9
    return [
        [(0, 0), (w, 0), (w, bar), (0, bar)],
        [(0, 0), (s, 0), (s, h), (0, h)],
        [(0, (h - bar) / 2), (w * 0.84, (h - bar) / 2),
         (w * 0.84, (h + bar) / 2), (0, (h + bar) / 2)],
        [(0, h - bar), (w, h - bar), (w, h), (0, h)],
    ]


def letter_t(w, h, s):
    bar = s * 0.9
    return [
        [(0, 0), (w, 0), (w, bar), (0, bar)],
        [((w - s) / 2, 0), ((w + s) / 2, 0), ((w + s) / 2, h),
         ((w - s) / 2, h)],
    ]


# --------------------------------------------------------------------------
# Banner: "KVET" in slanted chrome block letters with a 3D extrusion.

BANNER_W, BANNER_H = 534, 145


def draw_banner():
    ss = 4
    sw, sh = BANNER_W * ss, BANNER_H * ss
    face = bytearray(sw * sh)

    top, height, stroke, gap, slant = 18, 100, 24, 12, 0.2
    letters = [(letter_k, 100), (letter_v, 106), (letter_e, 84),
               (letter_t, 96)]
    depth = 9
    span = sum(w for _, w in letters) + gap * (len(letters) - 1)
    span += height * slant + depth
    x = (BANNER_W - span) / 2

    lefts = []
    for shape, w in letters:
        lefts.append(x)
        for poly in shape(w, height, stroke):
            pts = [((x + px + (height - py) * slant) * ss, (top + py) * ss)
                   for px, py in poly]
            fill_polygon(face, sw, sh, pts)
        x += w + gap
    cov = coverage(face, sw, sh, ss)

    def at(y, x):
        if 0 <= y < BANNER_H and 0 <= x < BANNER_W:
            return cov[y][x]
        return 0.0

    chrome = [
        (0.00, (18, 30, 120)),
        (0.40, (120, 190, 250)),
        (0.50, (235, 248, 255)),
        (0.51, (70, 38, 12)),
        (0.70, (210, 120, 40)),
        (1.00, (255, 236, 160)),
    ]
    near_side, far_side = (150, 40, 150), (30, 0, 50)
    rim = (250, 250, 255)

    image = []
    for y in range(BANNER_H):
        row = []
        for x in range(BANNER_W):
            c = (0.0, 0.0, 0.0)
            # Extrusion, drawn from the back so nearer slices cover it.
            for k in range(depth, 0, -1):
                a = at(y - k, x - k)
                if a:
                    c = mix(c, mix(near_side, far_side, (k - 1) / depth), a)
            a = at(y, x)
            if a:
                # A bright rim on the lit (upper-left) edges and a dark one
                # on the lower-right ones give the faces a bevel.
                t = (y - top) / height
                col = ramp(chrome, t)
                lit = a - at(y - 1, x - 1)
                dark = a - at(y + 1, x + 1)
                if lit > 0:
                    col = mix(col, rim, min(1.0, lit) * 0.8)
                if dark > 0:
                    col = mix(col, (0, 0, 0), min(1.0, dark) * 0.45)
                c = mix(c, col, a)
            row.append(c)
        image.append(row)

    # Sparkles: additive four-pointed stars on a few of the letters' corners.
    k_left, v_left, _, t_left = lefts
    sparkles = [
        (int(k_left + height * slant + 3), top + 2, 9),
        (int(t_left + letters[3][1] + height * slant - 3), top + 2, 11),
        (int(v_left + letters[1][1] / 2 + 4), top + height - 3, 7),
    ]
    for cx, cy, r in sparkles:
        for y in range(max(0, cy - r), min(BANNER_H, cy + r + 1)):
            for x in range(max(0, cx - r), min(BANNER_W, cx + r + 1)):
                dx, dy = abs(x - cx), abs(y - cy)
                glow = 0.0
                if dy == 0:
                    glow = 1.0 - dx / (r + 1)
                elif dx == 0:
                    glow = 1.0 - dy / (r + 1)
                elif dx == dy and dx <= r // 3:
                    glow = 0.6 - dx / (r + 1)
                glow = max(glow, 0.0)
                if glow:
                    p = image[y][x]
                    image[y][x] = tuple(min(255.0, v + 255 * glow) for v in p)

    # Underline: a thin horizon that fades out at both ends.
    line_y = top + height + depth + 6
    for x in range(BANNER_W):
        edge = min(x, BANNER_W - 1 - x) / 120.0
        fade = min(1.0, edge)
        col = ramp([(0.0, (40, 80, 255)), (0.5, (200, 60, 220)),
                    (1.0, (255, 40, 40))], x / (BANNER_W - 1))
        image[line_y][x] = mix((0, 0, 0), col, fade)
        image[line_y + 1][x] = mix((0, 0, 0), col, fade * 0.35)

    rgb = [[tuple(clamp8(v) for v in c) for c in row] for row in image]
    return quantize(rgb, [(0, 0, 0)])


# --------------------------------------------------------------------------
# Title bar: blue-to-red gradient, the name in a pixel font, three buttons.

TITLE_W, TITLE_H = 605, 14
BUTTON_W = 16

FONT = {
    "K": ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    "V": ["X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."],
    "E": ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"],
    "T": ["XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."],
}

GLYPHS = {
    "?": (5, 3, [".XXXX.", "XX..XX", "....XX", "...XX.", "..XX..",
                 "......", "..XX.."]),
    "_": (4, 9, ["XXXXXXX", "XXXXXXX"]),
    "X": (4, 3, ["XX....XX", ".XX..XX.", "..XXXX..", "...XX...",
                 "..XXXX..", ".XX..XX.", "XX....XX"]),
}


def draw_titlebar():
    left, right = (20, 40, 170), (180, 16, 16)
    bar_w = TITLE_W - 3 * BUTTON_W
    image = []
    for y in range(TITLE_H):
        # Lighter at the top, darker at the bottom: a slightly rounded bar.
        shade = 1.25 - 0.5 * y / (TITLE_H - 1)
        row = []
        for x in range(TITLE_W):
            c = mix(left, right, min(x, bar_w - 1) / (bar_w - 1))
            row.append(tuple(clamp8(v * shade) for v in c))
        image.append(row)

    def put(x, y, c):
        if 0 <= x < TITLE_W and 0 <= y < TITLE_H:
            image[y][x] = c

    # The name in bold capitals (each dot two pixels wide) with a shadow.
    for colour, off in (((0, 0, 0), 1), ((255, 255, 255), 0)):
        x0 = 6
        for ch in "KVET":
            for gy, line in enumerate(FONT[ch]):
                for gx, dot in enumerate(line):
                    if dot == "X":
                        put(x0 + gx + off, 3 + gy + off, colour)
                        put(x0 + gx + 1 + off, 3 + gy + off, colour)
            x0 += 8

    white, light, face, grey, black = ((255, 255, 255), (223, 223, 223),
                                       (192, 192, 192), (128, 128, 128),
                                       (0, 0, 0))
    for i, sym in enumerate("?_X"):
        bx = bar_w + i * BUTTON_W
        for y in range(TITLE_H):
            for x in range(BUTTON_W):
                if x == BUTTON_W - 1 or y == TITLE_H - 1:
                    c = black
                elif x == 0 or y == 0:
                    c = white
                elif x == BUTTON_W - 2 or y == TITLE_H - 2:
                    c = grey
                elif x == 1 or y == 1:
                    c = light
                else:
                    c = face
                image[y][bx + x] = c
        gx0, gy0, bitmap = GLYPHS[sym]
        for gy, line in enumerate(bitmap):
            for gx, dot in enumerate(line):
                if dot == "X":
                    image[gy0 + gy][bx + gx0 + gx] = black

    return quantize(image, [(0, 0, 0), (255, 255, 255), (192, 192, 192),
                            (128, 128, 128), (223, 223, 223)])


# --------------------------------------------------------------------------
# Icon: a bevelled blue tile with a yellow "K", on the standard 16 colours.

VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, SILVER, GREY, YELLOW, BLUE, CYAN, WHITE = 0, 4, 7, 8, 11, 12, 14, 15


def draw_icon():
    n = 32
    rows = [[BLACK] * n for _ in range(n)]
    opaque = [[False] * n for _ in range(n)]
    lo, hi, radius = 1, 30, 4

    def inside_tile(x, y):
        # Rounded corners: distance from the nearest corner circle's centre.
        cx = min(max(x, lo + radius), hi - radius)
        cy = min(max(y, lo + radius), hi - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius + radius

    for y in range(n):
        for x in range(n):
            if not inside_tile(x, y):
                continue
            opaque[y][x] = True
            edge = not (inside_tile(x - 1, y) and inside_tile(x + 1, y) and
                        inside_tile(x, y - 1) and inside_tile(x, y + 1))
            # Two-pixel bevel: lit from the top left, split on the diagonal.
            near_lit = min(x - lo, y - lo)
            near_dark = min(hi - x, hi - y)
            if edge:
                rows[y][x] = BLACK
            elif near_lit < 3 and near_lit <= near_dark:
                rows[y][x] = CYAN
            elif near_dark < 3:
                rows[y][x] = NAVY
            else:
                rows[y][x] = BLUE

    ss = 4
    mask = bytearray(n * ss * n * ss)
    kx, ky, kw, kh, ks = 7, 6, 18, 20, 5
    for poly in letter_k(kw, kh, ks):
        fill_polygon(mask, n * ss, n * ss,
                     [((kx + px) * ss, (ky + py) * ss) for px, py in poly])
    cov = coverage(mask, n * ss, n * ss, ss)
    glyph = [[cov[y][x] >= 0.5 for x in range(n)] for y in range(n)]
    for y in range(n):
        for x in range(n):
            if glyph[y][x]:
                continue
            if 0 < y and 0 < x and glyph[y - 1][x - 1] and opaque[y][x]:
                rows[y][x] = BLACK  # drop shadow
    for y in range(n):
        for x in range(n):
            if glyph[y][x]:
                rows[y][x] = YELLOW
    return VGA16, rows, opaque


# --------------------------------------------------------------------------


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(
        __file__))
    palette, rows = draw_banner()
    with open(os.path.join(out, "banner.bmp"), "wb") as f:
        f.write(bmp8_bytes(BANNER_W, BANNER_H, palette, rows))
    palette, rows = draw_titlebar()
    with open(os.path.join(out, "titlebar.bmp"), "wb") as f:
        f.write(bmp8_bytes(TITLE_W, TITLE_H, palette, rows))
    palette, rows, opaque = draw_icon()
    with open(os.path.join(out, "kvet.ico"), "wb") as f:
        f.write(ico4_bytes(palette, rows, opaque))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
