#!/usr/bin/env python3
"""Draws the images that the overview, its quota rows, the time-stamp strip and the subscription list's expired
mark name, as small PNGs in the main bundle's folder.

    tools/make_overview_images.py [resources]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_quarvo_images import png  # noqa: E402

COLOURS = {
    "green": (161, 174, 50, 255),
    "blue": (19, 159, 214, 255),
    "turquoise": (0, 171, 131, 255),
    "orange": (235, 98, 39, 255),
    "purple": (77, 21, 112, 255),
}
# The page arrows and the time stamp's clock read at 3:1 or more on white.
GREY = (128, 128, 128, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def luminance(colour):
    def channel(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in colour[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def on_white(colour, least=3.1):
    """The colour, darkened in its own hue until it stands out from white at `least` (a mark that carries
    meaning: a heading's chevron, a legend's dot); unchanged when it already does."""
    mixed = colour
    for step in range(101):
        mixed = tuple(int(round(c * (1 - step / 200))) for c in colour[:3]) + (colour[3],)
        if 1.05 / (luminance(mixed) + 0.05) >= least:
            break
    return mixed


def chevron(colour):
    def pixel(x, y):
        return colour if abs(abs(y - 6.5) - (6.5 - x * 6.5 / 7)) < 1.3 else CLEAR
    return pixel


def disc(colour, size):
    r = size / 2.0
    def pixel(x, y):
        return colour if (x + 0.5 - r) ** 2 + (y + 0.5 - r) ** 2 <= r * r else CLEAR
    return pixel


def arrow_button(colour):
    # A rounded button face with a white arrow at its right end, 120 x 28.
    def pixel(x, y):
        cx = min(max(x, 6), 113)
        cy = min(max(y, 6), 21)
        if (x - cx) ** 2 + (y - cy) ** 2 > 36:
            return CLEAR
        if 104 <= x <= 110 and abs(abs(y - 13.5) - (6 - (x - 104))) < 1.2:
            return WHITE
        return colour
    return pixel


def clock(x, y):
    d = ((x - 5.5) ** 2 + (y - 5.5) ** 2) ** 0.5
    hands = (x == 5 and 2 <= y <= 5) or (y == 5 and 5 <= x <= 8)
    return GREY if 4.6 <= d <= 5.6 or hands else CLEAR


# The subscription list's mark of a session that has run out: a clock in the red of the text beside it.
EXPIRED_RED = (200, 40, 40, 255)


def expired_clock(x, y):
    d = ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5
    hands = (7 <= x <= 8 and 3 <= y <= 8) or (7 <= y <= 8 and 7 <= x <= 11)
    return EXPIRED_RED if 6.0 <= d <= 7.6 or hands else CLEAR


def images():
    donut = {"green": "Donut_greeen", "blue": "Donut_blue.png", "turquoise": "Donut_turquise", "orange": "Donut_orange"}
    small = {"green": "green_circle", "blue": "blue_circle", "turquoise": "turcuise_circle", "orange": "orange_circle"}
    button = {"green": "light_green_arrow_button", "blue": "Blue_arrow_button", "turquoise": "Green_arrow_button",
              "orange": "Orange_buyData_arrow", "purple": "Purple_arrow_button"}
    for name, colour in COLOURS.items():
        if name in donut:
            yield "chevron_heading_%s" % name, 8, 14, chevron(on_white(colour))
            yield donut[name], 112, 112, disc(colour, 112)
            yield small[name], 24, 24, disc(on_white(colour), 24)
        yield button[name], 120, 28, arrow_button(colour)
    yield "time_stamp", 12, 12, clock
    yield "login_expired", 16, 16, expired_clock
    yield "left_page_arrow", 14, 24, lambda x, y: chevron(GREY)(13 - x, y * 14 // 24)
    yield "right_page_arrow", 14, 24, lambda x, y: chevron(GREY)(x, y * 14 // 24)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    for name, width, height, pixel in images():
        file_name = name if name.endswith(".png") else name + ".png"
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(png(width, height, pixel))


if __name__ == "__main__":
    main()
