#!/usr/bin/env python3
"""Draws the pictures of the package details screen as PNGs in the main bundle's folder: the purple shopping cart
of the buy-more-data row ("cart") and the icon of its upgrade rows ("default_icon_my_pages", a purple page with
lines on a round light ground).

    tools/make_quota_details_images.py [resources]
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_quarvo_images import png  # noqa: E402

PURPLE = (77, 21, 112, 255)
LIGHT = (236, 228, 242, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def cart(x, y):
    # 24 x 24: a handle, a basket narrowing downwards, two wheels.
    if y in (4, 5) and 1 <= x <= 4:
        return PURPLE
    if 5 <= y <= 14:
        left = 4 + (y - 5) * 0.35
        right = 21 - (y - 5) * 0.25
        inside = left <= x <= right
        edge = abs(x - left) < 1.2 or abs(x - right) < 1.2 or y in (5, 6, 13, 14)
        if inside and (edge or (y in (9, 10) and 6 <= x <= 19)):
            return PURPLE
    for cx in (8.5, 17.5):
        if math.hypot(x - cx, y - 18.5) <= 2.2:
            return PURPLE
    return CLEAR


def my_pages(x, y):
    # 48 x 48: a light disc with a purple page of four text lines.
    r = math.hypot(x - 23.5, y - 23.5)
    if r > 23.5:
        return CLEAR
    if 14 <= x <= 33 and 10 <= y <= 37:
        if x in (14, 15, 32, 33) or y in (10, 11, 36, 37):
            return PURPLE
        if y in (16, 17, 21, 22, 26, 27, 31) and 18 <= x <= (29 if y < 30 else 25):
            return PURPLE
        return WHITE
    return LIGHT


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    for name, size, pixel in (("cart", 24, cart), ("default_icon_my_pages", 48, my_pages)):
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png(size, size, pixel))


if __name__ == "__main__":
    main()
