#!/usr/bin/env python3
"""Draws the framework bundle's action-button, phone and star images (both looks) and the older look's bar and
menu-button images as small PNGs (the newer look's bars and menu button: make_brand_images.py).

    tools/make_quarvo_images.py [resources/QuarvoBundle.bundle]
"""
import os
import struct
import sys
import zlib

PURPLE = (77, 21, 112, 255)
DARK_PURPLE = (50, 0, 75, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def menu_button(colour):
    # Three bars on a clear ground.
    def pixel(x, y):
        return colour if 3 <= x < 19 and y in (5, 6, 10, 11, 15, 16) else CLEAR
    return pixel


def back_button(colour):
    def pixel(x, y):
        return colour if 2 <= y < 28 and abs(15 - y) <= x else CLEAR
    return pixel


def filled(colour):
    # A button ground of one colour: the buttons stretch it across their width, and a plain fill keeps its look
    # at any width (cut corners would stretch into slopes).
    def pixel(x, y):
        return colour
    return pixel


def phone(colour):
    # A handset: an arc bulging to the lower left, widened at its ends into the ear and mouth pieces.
    def pixel(x, y):
        dx, dy = x - 24, y - 8
        ring = 144 <= dx * dx + dy * dy <= 289 and dx <= 0 and dy >= 0
        ends = (4 <= x <= 12 and 2 <= y <= 9) or (22 <= x <= 29 and 20 <= y <= 28)
        return colour if ring or ends else CLEAR
    return pixel


def star(colour):
    # A five-pointed star, filled by the even-odd rule over its outline.
    import math
    points = []
    for i in range(10):
        radius = 14 if i % 2 == 0 else 6
        angle = -math.pi / 2 + i * math.pi / 5
        points.append((15 + radius * math.cos(angle), 15 + radius * math.sin(angle)))

    def pixel(x, y):
        inside = False
        px, py = x + 0.5, y + 0.5
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
                inside = not inside
        return colour if inside else CLEAR
    return pixel


def write(folder, name, width, height, pixel):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(png(width, height, pixel))


def main():
    bundle = sys.argv[1] if len(sys.argv) > 1 else os.path.join("resources", "QuarvoBundle.bundle")
    newer = os.path.join(bundle, "Images~iOS7.bundle")
    # The newer look's bars and menu button follow the brand: make_brand_images.py draws them.
    write(bundle, "menu_off.png", 22, 22, menu_button(WHITE))
    write(bundle, "menu_press.png", 22, 22, menu_button((180, 160, 200, 255)))
    write(bundle, "navbar_header.png", 320, 44, lambda x, y: DARK_PURPLE)
    write(bundle, "header_landscape.png", 480, 32, lambda x, y: DARK_PURPLE)
    for folder in (bundle, newer):
        write(folder, "general.png", 40, 44, filled(PURPLE))
        write(folder, "general-active.png", 40, 44, filled(DARK_PURPLE))
        write(folder, "icon_phone.png", 32, 32, phone(PURPLE))
    # An unchosen star still reads on white (3:1 or more), in both looks.
    for folder in (bundle, newer):
        write(folder, "icon_star_grey.png", 30, 30, star((128, 128, 128, 255)))
    write(newer, "icon_star_w-orange.png", 30, 30, star((235, 98, 39, 255)))
    write(bundle, "back_default.png", 30, 30, back_button(WHITE))
    write(bundle, "back_push.png", 30, 30, back_button((200, 200, 200, 255)))


if __name__ == "__main__":
    main()
