#!/usr/bin/env python3
"""Draws the arrows of the top-up product rows (white up for an expanded row, purple down for a collapsed one)
as small PNGs in the main bundle's folder.

    tools/make_topup_images.py [resources]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_quarvo_images import png  # noqa: E402

PURPLE = (77, 21, 112, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def chevron(colour, up):
    # A 12 x 12 chevron pointing up or down.
    def pixel(x, y):
        # The point of the chevron is at row 2.5: at the top for an arrow up, at the bottom for one down.
        row = y if up else 11 - y
        return colour if abs(abs(x - 5.5) - (row - 2.5)) < 1.3 and 2 <= row <= 9 else CLEAR
    return pixel


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    for name, pixel in (("withe_arrow_up", chevron(WHITE, True)), ("purple_arrow_down", chevron(PURPLE, False))):
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png(12, 12, pixel))


if __name__ == "__main__":
    main()
