#!/usr/bin/env python3
"""Draws the bar pictures and the side-menu button, once for the shared resources and once per brand, from the
brand's colours in its property list:

- the application's bars ("app_top_bar", "Navbar_background", "Navbar_with_logo") and the picker's tool bar
  ("app_toolbar"): a ground so dark in the brand's hue that the grey screen titles (0.4 grey), white titles and the
  bar buttons' colour ("TITLE_FONT~iOS7") all read on it, over a stripe of the brand colour ("TINTCOLOR");
- the framework's bars of the newer look ("navbar_header", "header_landscape"): a pale ground in the brand's hue on
  which the framework's purple titles and the bar buttons' colour read, over the same stripe;
- the newer look's side-menu button ("menu_off", "menu_press") in the bar buttons' colour, which reads on both;
- the title image of the screens without a title text ("title_logo"): the logo of "Navbar_with_logo" alone.

The logo is a signal-strength mark, four rising bars in white (not blocks of one size, which read as characters a
font lacks).

The shared set (resources/...) takes the framework's purple as its brand colour; each brand's set goes to
resources/brands/<folder>/ under the same relative paths, where the application lays it over the shared one.

    tools/make_brand_images.py [SOURCE_TREE]
"""
import os
import plistlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_quarvo_images import png  # noqa: E402

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
FRAMEWORK_PURPLE = (77, 21, 112)

# Relative luminance the grounds and the bar buttons' colour are drawn at. Against the dark ground the screen
# titles' 0.4 grey reaches about 3.3:1 and the bar buttons' colour (about 0.21) about 4.7:1; against the pale
# ground the bar buttons' colour reaches about 3.4:1 and the framework's purple titles about 10:1.
DARK_GROUND = 0.005
PALE_GROUND = 0.85
BUTTON_COLOUR = 0.21

NEWER = os.path.join("QuarvoBundle.bundle", "Images~iOS7.bundle")


def luminance(colour):
    def channel(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in colour[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


def at_luminance(colour, goal):
    """The colour mixed towards black or white until its luminance is `goal` (at or just past it)."""
    target = BLACK if luminance(colour) > goal else WHITE
    darker = target == BLACK
    lo, hi = 0.0, 1.0
    for _ in range(40):
        mid = (lo + hi) / 2
        mixed = tuple(round(colour[i] + (target[i] - colour[i]) * mid) for i in range(3))
        if (luminance(mixed) > goal) == darker:
            lo = mid
        else:
            hi = mid
    return tuple(round(colour[i] + (target[i] - colour[i]) * hi) for i in range(3))


def brand_colour(plist, key):
    entry = plist.get(key, {})
    return tuple(round(float(entry.get(k, 0)) * 255) for k in ("RED", "GREEN", "BLUE"))


def rgba(colour):
    return tuple(colour[:3]) + (255,)


# A navigation bar right under the status strip draws its picture up through the strip: 20 pt of strip over the
# bar's 44, drawn at the picture's own size. What the bar shows (the logo) lies in the bar's part.
STRIP = 20
BAR = 44


# The logo's box, 60 by 20: four bars 4 px wide and 3 apart, rising from 4.5 to 16 px on a common foot, with
# rounded corners. Each pixel's share of the mark is sampled 4 x 4 times, so that the edges are smooth.
LOGO_WIDTH, LOGO_HEIGHT = 60, 20
LOGO_BARS = [(18 + 7 * i, (13.5, 10, 6, 2)[i]) for i in range(4)]  # each bar's left edge and top
LOGO_FOOT, LOGO_BAR_WIDTH, LOGO_CORNER = 18, 4, 0.75
SAMPLES = 4


def in_logo(px, py):
    for left, top in LOGO_BARS:
        if not (left <= px < left + LOGO_BAR_WIDTH and top <= py < LOGO_FOOT):
            continue
        # Outside a corner's quarter circle is outside the bar.
        cx = min(max(px, left + LOGO_CORNER), left + LOGO_BAR_WIDTH - LOGO_CORNER)
        cy = min(max(py, top + LOGO_CORNER), LOGO_FOOT - LOGO_CORNER)
        return (px - cx) ** 2 + (py - cy) ** 2 <= LOGO_CORNER ** 2
    return False


def logo_share(x, y):
    """How much of the logo's pixel (x, y) the mark covers, 0 to 1."""
    if not (0 <= x < LOGO_WIDTH and 0 <= y < LOGO_HEIGHT):
        return 0.0
    steps = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
    return sum(in_logo(x + dx, y + dy) for dx in steps for dy in steps) / SAMPLES ** 2


def bar(ground, stripe, stripe_rows, logo=False, width=320, height=STRIP + BAR):
    top = height - BAR if height > BAR else 0

    def pixel(x, y):
        if y >= height - stripe_rows:
            return rgba(stripe)
        share = logo_share(x - 130, y - top - 12) if logo else 0.0
        return rgba(tuple(round(ground[i] + (WHITE[i] - ground[i]) * share) for i in range(3)))
    return pixel


def menu_button(colour):
    # Three bars on a clear ground.
    def pixel(x, y):
        return rgba(colour) if 3 <= x < 19 and y in (5, 6, 10, 11, 15, 16) else (0, 0, 0, 0)
    return pixel


def write(folder, name, width, height, pixel):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png(width, height, pixel))


def draw_set(folder, tint, buttons):
    dark = at_luminance(tint, DARK_GROUND)
    pale = at_luminance(tint, PALE_GROUND)
    # The brand stripe: the tint itself where it stands apart from the ground, else a lighter or darker tint.
    stripe_dark = tint if contrast(tint, dark) >= 1.5 else at_luminance(tint, 0.2)
    stripe_pale = tint if contrast(tint, pale) >= 1.5 else at_luminance(tint, 0.2)
    # The navigation bars' pictures take the status strip too; the tool bar's does not.
    for name in ("app_top_bar.png", "Navbar_background.png"):
        write(folder, name, 320, STRIP + BAR, bar(dark, stripe_dark, 3))
    write(folder, "Navbar_with_logo.png", 320, STRIP + BAR, bar(dark, stripe_dark, 3, logo=True))
    write(folder, "app_toolbar.png", 320, BAR, bar(dark, stripe_dark, 0, height=BAR))
    write(folder, os.path.join(NEWER, "navbar_header.png"), 320, STRIP + BAR, bar(pale, stripe_pale, 2))
    write(folder, os.path.join(NEWER, "header_landscape.png"), 480, 32, bar(pale, stripe_pale, 2, width=480, height=32))
    write(folder, os.path.join(NEWER, "menu_off.png"), 22, 22, menu_button(buttons))
    pressed = at_luminance(buttons, luminance(buttons) * 0.6)
    write(folder, os.path.join(NEWER, "menu_press.png"), 22, 22, menu_button(pressed))
    return dark, pale


def title_logo():
    # The logo of the bars with a logo, alone on a clear ground: the title image of screens without a title text,
    # white on every brand's dark bar.
    def pixel(x, y):
        share = logo_share(x, y)
        return WHITE + (round(255 * share),) if share > 0 else (0, 0, 0, 0)
    return pixel


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    resources = os.path.join(root, "resources")
    draw_set(resources, FRAMEWORK_PURPLE, at_luminance(FRAMEWORK_PURPLE, BUTTON_COLOUR))
    write(resources, "title_logo.png", 60, 20, title_logo())
    brands = os.path.join(resources, "brands")
    for folder in sorted(os.listdir(brands)):
        path = os.path.join(brands, folder, "brand.plist")
        if not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            plist = plistlib.load(f)
        tint, buttons = brand_colour(plist, "TINTCOLOR"), brand_colour(plist, "TITLE_FONT~iOS7")
        dark, pale = draw_set(os.path.join(brands, folder), tint, buttons)
        for ground, name in ((dark, "dark bars"), (pale, "framework bars")):
            if contrast(buttons, ground) < 3:
                print("%s: TITLE_FONT~iOS7 reads at %.2f:1 on the %s" % (folder, contrast(buttons, ground), name),
                      file=sys.stderr)


if __name__ == "__main__":
    main()
