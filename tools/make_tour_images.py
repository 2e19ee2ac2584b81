#!/usr/bin/env python3
"""Draws the pictures the screens, the side menu and the shipped content name and that no other generator draws:
the menu header (both looks), the menu rows' images, the wait overlay's background, the content
icons of the framework bundle (both looks), the network-feedback entry and history images (both looks), and the
sandbox's demo pictures. In the brand's look: purple ground, white and turquoise marks.

    tools/make_tour_images.py [SOURCE_TREE]
"""
import math
import os
import struct
import sys
import zlib

PURPLE = (77, 21, 112, 255)
DARK_PURPLE = (50, 0, 75, 255)
LIGHT_PURPLE = (160, 120, 190, 255)
TURQUOISE = (0, 170, 180, 255)
GREEN = (120, 190, 30, 255)
ORANGE = (235, 98, 39, 255)
GREY = (150, 150, 150, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def write(folder, name, width, height, pixel):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(png(width, height, pixel))


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


# ---- Shapes: each answers a colour for a pixel, or None where it leaves the ground showing.

def disc(cx, cy, r, colour):
    return lambda x, y: colour if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r else None


def ring(cx, cy, r, width, colour):
    def shape(x, y):
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        return colour if r - width <= d <= r else None
    return shape


def rect(x0, y0, x1, y1, colour):
    return lambda x, y: colour if x0 <= x < x1 and y0 <= y < y1 else None


def polygon(points, colour):
    def shape(x, y):
        inside = False
        px, py = x + 0.5, y + 0.5
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
                inside = not inside
        return colour if inside else None
    return shape


def line(x0, y0, x1, y1, width, colour):
    def shape(x, y):
        px, py = x + 0.5, y + 0.5
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy or 1)))
        return colour if math.hypot(px - x0 - t * dx, py - y0 - t * dy) <= width / 2 else None
    return shape


def layers(ground, *shapes):
    """Shapes over a ground (a colour or a function of x, y); later shapes cover earlier ones."""
    def pixel(x, y):
        for shape in reversed(shapes):
            c = shape(x, y)
            if c is not None:
                return c
        return ground(x, y) if callable(ground) else ground
    return pixel


def vertical_gradient(top, bottom, height):
    return lambda x, y: mix(top, bottom, y / max(1, height - 1))


# ---- Icons (drawn on a 24-point grid, scaled to `size`)

def icon(kind, colour, size=24):
    s = size / 24.0

    def p(v):
        return v * s
    shapes = {
        # A house: the first menu row, back to the application.
        "home": [polygon([(p(3), p(12)), (p(12), p(3)), (p(21), p(12))], colour), rect(p(6), p(12), p(18), p(21), colour),
                 rect(p(10), p(15), p(14), p(21), CLEAR)],
        # A speech bubble with three dots.
        "support": [disc(p(12), p(11), p(9), colour), polygon([(p(6), p(16)), (p(4), p(22)), (p(12), p(18))], colour),
                    disc(p(8), p(11), p(1.5), CLEAR), disc(p(12), p(11), p(1.5), CLEAR), disc(p(16), p(11), p(1.5), CLEAR)],
        # A star in a bubble: feedback on the app.
        "feedback": [disc(p(12), p(12), p(10), colour),
                     polygon([(p(12 + (7 if i % 2 == 0 else 3) * math.cos(-math.pi / 2 + i * math.pi / 5)),
                               p(12 + (7 if i % 2 == 0 else 3) * math.sin(-math.pi / 2 + i * math.pi / 5))) for i in range(10)], CLEAR)],
        # Signal bars with a warning mark: a network problem.
        "network": [rect(p(3), p(16), p(6), p(21), colour), rect(p(8), p(12), p(11), p(21), colour),
                    rect(p(13), p(8), p(16), p(21), colour), rect(p(18), p(3), p(21), p(21), colour)],
        # A speedometer: an arc with a needle.
        "speed": [ring(p(12), p(14), p(10), p(2.5), colour), rect(0, p(16), p(24), p(24), CLEAR),
                  line(p(12), p(14), p(18), p(7), p(2.5), colour), disc(p(12), p(14), p(2.5), colour)],
        # A folded newspaper.
        "news": [rect(p(3), p(4), p(21), p(20), colour), rect(p(5), p(6), p(19), p(9), CLEAR),
                 rect(p(5), p(11), p(11), p(18), CLEAR), rect(p(13), p(11), p(19), p(12.5), CLEAR),
                 rect(p(13), p(14), p(19), p(15.5), CLEAR), rect(p(13), p(17), p(19), p(18), CLEAR)],
        # A map pin.
        "map": [disc(p(12), p(9), p(7), colour), polygon([(p(6), p(12)), (p(12), p(22)), (p(18), p(12))], colour),
                disc(p(12), p(9), p(3), CLEAR)],
        # A question mark in a ring.
        "help": [ring(p(12), p(12), p(10), p(2.5), colour), ring(p(12), p(9.5), p(4), p(2.2), colour),
                 rect(p(8), p(9.5), p(12), p(14), CLEAR), rect(p(11), p(12), p(13.2), p(16), colour),
                 disc(p(12.1), p(18.5), p(1.5), colour)],
        # Two overlapping cards: the subscriptions.
        "subscriptions": [rect(p(7), p(3), p(21), p(15), colour), rect(p(3), p(8), p(17), p(21), CLEAR),
                          rect(p(4.5), p(9.5), p(15.5), p(19.5), colour)],
        # Three rows of a list: the overview.
        "overview": [disc(p(5), p(6), p(2), colour), rect(p(9), p(5), p(21), p(7.5), colour),
                     disc(p(5), p(12), p(2), colour), rect(p(9), p(11), p(21), p(13.5), colour),
                     disc(p(5), p(18), p(2), colour), rect(p(9), p(17), p(21), p(19.5), colour)],
        # A tick in a box and an empty box.
        "checked": [rect(p(2), p(2), p(22), p(22), colour), line(p(6), p(12), p(10), p(17), p(3), WHITE),
                    line(p(10), p(17), p(18), p(7), p(3), WHITE)],
        "unchecked": [ring(p(12), p(12), p(10), p(2), colour)],
        # A handset with a slash: a dropped call.
        "drop_call": [ring(p(13), p(11), p(9), p(3), colour), rect(0, 0, p(24), p(11), CLEAR),
                      rect(p(3), p(9), p(8), p(15), colour), rect(p(18), p(9), p(23), p(15), colour),
                      line(p(4), p(20), p(20), p(3), p(2.5), colour)],
        # A mast without waves: no coverage.
        "no_cov": [polygon([(p(12), p(4)), (p(6), p(22)), (p(18), p(22))], colour),
                   polygon([(p(12), p(9)), (p(9), p(20)), (p(15), p(20))], CLEAR),
                   line(p(3), p(3), p(21), p(21), p(2.5), colour)],
    }[kind]
    return layers(CLEAR, *shapes)


# Marks of their own for the badges whose icons carry small holes (a bubble's dots, a star cut out, a question
# mark's hook): drawn bolder, as a badge shows them at about two thirds of their own size.
BADGE_MARKS = {
    "support": lambda colour, p: [disc(p(12), p(10.5), p(10), colour),
                                  polygon([(p(5), p(15)), (p(3), p(22.5)), (p(12), p(18))], colour),
                                  disc(p(6.5), p(10.5), p(1.9), CLEAR), disc(p(12), p(10.5), p(1.9), CLEAR),
                                  disc(p(17.5), p(10.5), p(1.9), CLEAR)],
    "feedback": lambda colour, p: [polygon([(p(12 + (11 if i % 2 == 0 else 4.8) * math.cos(-math.pi / 2 + i * math.pi / 5)),
                                             p(12.8 + (11 if i % 2 == 0 else 4.8) * math.sin(-math.pi / 2 + i * math.pi / 5)))
                                            for i in range(10)], colour)],
    "help": lambda colour, p: [ring(p(12), p(8.5), p(6), p(3.2), colour), rect(0, p(8.5), p(12), p(24), CLEAR),
                               rect(p(10.4), p(12), p(13.6), p(17), colour), disc(p(12), p(21), p(2), colour)],
}


def badge(kind, ground, mark=WHITE, size=32):
    """An icon's mark in `mark` on a disc of `ground`: it reads on the side menu's dark purple (the mark) and on
    white rows (the disc) alike."""
    if kind in BADGE_MARKS:
        return bold_badge(kind, ground, mark, size)
    inner = int(round(size * 0.62))
    offset = (size - inner) // 2
    shape = icon(kind, mark, inner)
    ground_disc = disc(size / 2, size / 2, size / 2, ground)

    def marked(x, y):
        return 0 <= x < inner and 0 <= y < inner and shape(x, y)[3] > 0

    def pixel(x, y):
        # The mark thickened by a pixel all round, so that its strokes still show when the badge is drawn small.
        ix, iy = x - offset, y - offset
        if any(marked(ix + dx, iy + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
            return mark
        return ground_disc(x, y) or CLEAR
    return pixel


def bold_badge(kind, ground, mark, size, samples=4):
    """A badge of BADGE_MARKS: its mark over most of the disc, edges smoothed (each pixel the mean of samples x
    samples points), so that its holes stay open when the badge is drawn small."""
    inner = size * 0.72
    offset = (size - inner) / 2
    scale = inner / 24.0
    marked = layers(CLEAR, *BADGE_MARKS[kind](mark, lambda v: v * scale))

    def point(x, y):
        # x, y: a sample point in the badge; shapes take pixel corners, so they get the point less half a pixel.
        c = marked(x - offset - 0.5, y - offset - 0.5)
        if c[3] > 0:
            return c
        return ground if (x - size / 2) ** 2 + (y - size / 2) ** 2 <= (size / 2) ** 2 else CLEAR

    def pixel(x, y):
        total = [0.0, 0.0, 0.0, 0.0]
        for i in range(samples):
            for j in range(samples):
                c = point(x + (i + 0.5) / samples, y + (j + 0.5) / samples)
                for k in range(3):
                    total[k] += c[k] * c[3]
                total[3] += c[3]
        n = samples * samples
        if total[3] == 0:
            return CLEAR
        return tuple(int(round(total[k] / total[3])) for k in range(3)) + (int(round(total[3] / n)),)
    return pixel


def menu_header(width, height):
    """The side menu's header ground: purple with a soft lighter band and turquoise waves at the bottom."""
    ground = vertical_gradient(PURPLE, DARK_PURPLE, height)

    def wave(x, y):
        crest = height - 12 + 4 * math.sin(x / 18.0)
        return TURQUOISE if y >= crest else None
    glow = disc(width - 40, 20, 70, (95, 40, 130, 255))
    return layers(ground, glow, wave)


def loading_background(width, height):
    """The wait overlay's ground: a pale lavender that the greeting in the brand's purple, the wait's text in black
    and the purple ring read on."""
    return vertical_gradient((250, 247, 252, 255), (232, 224, 240, 255), height)


def banner(width, height, title_colour=WHITE):
    """A promotion picture: purple ground, a house with signal arcs."""
    cx, cy = width * 0.28, height * 0.58
    shapes = [polygon([(cx - 40, cy), (cx, cy - 38), (cx + 40, cy)], WHITE), rect(cx - 28, cy, cx + 28, cy + 36, WHITE),
              rect(cx - 8, cy + 12, cx + 8, cy + 36, PURPLE)]
    for r in (40, 58, 76):
        shapes.append(lambda x, y, r=r: TURQUOISE if (r - 6 <= math.hypot(x - width * 0.62, y - height * 0.7) <= r
                                                       and y < height * 0.7 and x > width * 0.62 - r * 0.7) else None)
    shapes.append(rect(width * 0.7, height * 0.2, width * 0.92, height * 0.26, title_colour))
    shapes.append(rect(width * 0.7, height * 0.32, width * 0.86, height * 0.36, LIGHT_PURPLE))
    return layers(vertical_gradient(PURPLE, DARK_PURPLE, height), *shapes)


def app_icon(size):
    """A promoted application's icon: the promotion picture's house and signal arcs on a purple rounded square."""
    corner = size * 0.22

    def inside(x, y):
        # The rounded square: each corner's quarter disc of radius `corner`.
        dx = max(corner - x - 0.5, x + 0.5 - (size - corner), 0)
        dy = max(corner - y - 0.5, y + 0.5 - (size - corner), 0)
        return dx * dx + dy * dy <= corner * corner
    u = size / 100.0
    cx, cy = 32 * u, 56 * u
    shapes = [polygon([(cx - 24 * u, cy), (cx, cy - 23 * u), (cx + 24 * u, cy)], WHITE),
              rect(cx - 17 * u, cy, cx + 17 * u, cy + 22 * u, WHITE),
              rect(cx - 5 * u, cy + 8 * u, cx + 5 * u, cy + 22 * u, PURPLE)]
    ax, ay = 72 * u, 76 * u
    for r in (10, 19, 28):
        shapes.append(lambda x, y, r=r * u: TURQUOISE if (r - 5 * u <= math.hypot(x - ax, y - ay) <= r and y < ay
                                                           and x > ax - r * 0.7) else None)
    square = layers(vertical_gradient(PURPLE, DARK_PURPLE, size), *shapes)
    return lambda x, y: square(x, y) if inside(x, y) else CLEAR


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    resources = os.path.join(root, "resources")
    bundle = os.path.join(resources, "QuarvoBundle.bundle")
    newer = os.path.join(bundle, "Images~iOS7.bundle")

    # Side menu: the header ground of both looks, the host entries' and the return row's images.
    # The menu's header view is 90 points high in both looks: the ground is drawn at that size.
    write(bundle, "header.png", 320, 90, menu_header(320, 90))
    write(newer, "header.png", 320, 90, menu_header(320, 90))
    write(resources, "Overview.png", 24, 24, icon("overview", WHITE))
    write(resources, "Subscription.png", 24, 24, icon("subscriptions", WHITE))
    write(resources, "support.png", 24, 24, icon("support", WHITE))
    write(resources, "news.png", 24, 24, icon("news", WHITE))

    # The wait overlay (short and tall screens).
    write(resources, "Loading_background.png", 320, 480, loading_background(320, 480))
    write(resources, "Loading_background-568h.png", 320, 568, loading_background(320, 568))
    # The navigation and tool bars follow the brand: make_brand_images.py draws them.

    # The framework's content icons and the network-feedback images, in both looks: white marks on the older
    # look's dark rows; in the newer look, whose icons show both on the side menu's dark purple and on the support
    # hub's white rows, white marks on a purple disc.
    for folder, colour in ((bundle, WHITE), (newer, PURPLE)):
        for name, kind in (("icon_home", "home"), ("icon_support", "support"), ("icon_feedback", "feedback"),
                           ("icon_network_feedback", "network"), ("icon_speed_test", "speed"), ("icon_news", "news"),
                           ("icon_map", "map"), ("icon_help", "help")):
            write(folder, name + ".png", 32, 32, icon(kind, colour, 32) if folder == bundle else badge(kind, PURPLE))
        write(folder, "drop_call.png", 40, 40, icon("drop_call", PURPLE, 40))
        write(folder, "no_cov.png", 40, 40, icon("no_cov", PURPLE, 40))
        # The report history's marks, drawn inside its time-line circle's white middle.
        write(folder, "g_drop_call.png", 24, 24, icon("drop_call", PURPLE, 24))
        write(folder, "g_no_cov.png", 24, 24, icon("no_cov", PURPLE, 24))
        # The history rows' time-line circles are drawn by make_speedtest_images.py, which both histories share;
        # the report steps' check marks and map by make_feedback_images.py.

    # The sandbox's demo pictures: the menu banner, the promoted application's icon, the framework's news picture,
    # each brand's welcome picture.
    files = os.path.join(root, "sandbox", "demo", "files")
    write(os.path.join(files, "quarvo", "images"), "banner.png", 600, 200, banner(600, 200))
    write(os.path.join(files, "quarvo", "images"), "roaming.png", 600, 300, banner(600, 300, ORANGE))
    # The promoted application's icon, beside its name on the promotion page (57 points, drawn at twice that).
    write(os.path.join(files, "quarvo", "images"), "home_app_icon.png", 114, 114, app_icon(114))
    brands = os.path.join(files, "brands")
    for brand in sorted(os.listdir(brands)):
        if os.path.isdir(os.path.join(brands, brand)):
            write(os.path.join(brands, brand, "images"), "welcome.png", 600, 300, banner(600, 300, TURQUOISE))


if __name__ == "__main__":
    main()
