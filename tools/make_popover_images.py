#!/usr/bin/env python3
"""Draws the subscription list's placeholder picture of a person ("no_avatar", 120 x 120, shown in a 60-point
oval) and the key of its owner header ("Owner_icon", 32 x 32, shown at 16 points) as PNGs in the main bundle's
folder.

    tools/make_popover_images.py [resources]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_quarvo_images import png  # noqa: E402

PURPLE = (77, 21, 112, 255)
LIGHT_GREY = (222, 222, 226, 255)
# The head and shoulders read at 3:1 or more on the disc and on white.
MID_GREY = (112, 112, 120, 255)
CLEAR = (0, 0, 0, 0)


def inside_circle(x, y, cx, cy, r):
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def no_avatar(x, y):
    # A grey disc holding the outline of a head and shoulders.
    if not inside_circle(x, y, 60, 60, 60):
        return CLEAR
    head = inside_circle(x, y, 60, 46, 22)
    shoulders = y >= 74 and inside_circle(x, y, 60, 118, 42)
    return MID_GREY if head or shoulders else LIGHT_GREY


def owner_icon(x, y):
    # A key: a ring on the left, a shaft to the right with two teeth.
    ring = inside_circle(x, y, 9, 16, 8) and not inside_circle(x, y, 9, 16, 3.5)
    shaft = 15 <= x <= 30 and 14 <= y <= 18
    teeth = (22 <= x <= 24 or 27 <= x <= 29) and 18 < y <= 23
    return PURPLE if ring or shaft or teeth else CLEAR


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    for name, size, pixel in (("no_avatar", 120, no_avatar), ("Owner_icon", 32, owner_icon)):
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png(size, size, pixel))


if __name__ == "__main__":
    main()
