#!/usr/bin/env python3
"""Draws the images that the screen base, the log-in screen and the intro guide name, as small PNGs (and the
loader picture as a GIF) in the main bundle's folder.

    tools/make_screen_images.py [resources]
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_quarvo_images import png  # noqa: E402

PURPLE = (77, 21, 112, 255)
LIGHT_PURPLE = (150, 110, 180, 255)
# Dark enough for the arrows to read at 3:1 or more on white and on the light grey rows.
GREY = (128, 128, 128, 255)
LIGHT = (231, 231, 231, 255)
WHITE = (255, 255, 255, 255)
ORANGE = (240, 130, 40, 255)
TURQUOISE = (40, 180, 180, 255)
CLEAR = (0, 0, 0, 0)


def chevron(colour):
    # A right-pointing chevron, 2 pixels thick, in an 8 x 14 box.
    def pixel(x, y):
        return colour if abs(abs(y - 6.5) - (6.5 - x * 6.5 / 7)) < 1.3 else CLEAR
    return pixel


def outside_arrow(x, y):
    # A box with an arrow leaving it to the top right.
    frame = (x in (1, 2) or y in (12, 13)) and x < 14 and y > 2
    arrow = (abs(x - (13 - y)) < 1.2 and 4 < x < 14) or (y in (1, 2) and 8 <= x <= 14) or (x in (13, 14) and 1 <= y <= 7)
    return GREY if frame or arrow else CLEAR


def rounded_square(colour, size, radius, inner=None):
    def pixel(x, y):
        cx = min(max(x, radius), size - 1 - radius)
        cy = min(max(y, radius), size - 1 - radius)
        if (x - cx) ** 2 + (y - cy) ** 2 > radius ** 2:
            return CLEAR
        if inner and inner(x, y):
            return WHITE
        return colour
    return pixel


def info_mark(x, y):
    return (22 <= x < 27 and (12 <= y < 17 or 20 <= y < 37))


def check_box(ticked):
    def pixel(x, y):
        border = x in (1, 2, 19, 20) or y in (1, 2, 19, 20)
        if not (1 <= x <= 20 and 1 <= y <= 20):
            return CLEAR
        if border:
            return PURPLE
        if ticked and (abs(y - (x + 6)) < 1.5 and 5 <= x <= 9 or abs(y - (24 - x)) < 1.5 and 9 <= x <= 17):
            return PURPLE
        return WHITE
    return pixel


def login_background(x, y):
    shade = 243 - int(20 * y / 568)
    return (shade, shade, shade + 4, 255)


def intro(colour, mark):
    def pixel(x, y):
        d = (x - 100) ** 2 + (y - 100) ** 2
        if d > 96 ** 2:
            return CLEAR
        return WHITE if mark(x, y) else colour
    return pixel


def phone_mark(x, y):
    return 70 <= x < 130 and 45 <= y < 155 and not (76 <= x < 124 and 55 <= y < 140)


def cards_mark(x, y):
    return any(50 + i * 12 <= x < 110 + i * 12 and 60 + i * 16 <= y < 100 + i * 16 for i in range(3))


def menu_mark(x, y):
    return 60 <= x < 140 and any(60 + i * 30 <= y < 72 + i * 30 for i in range(3))


def gif(width, height, index_of):
    """A GIF of four colours, LZW-coded with a clear code before every second pixel so that codes stay 3 bits."""
    palette = bytes([160, 160, 160, 220, 220, 220, 255, 255, 255, 0, 0, 0])
    codes = []
    pixels = [index_of(x, y) for y in range(height) for x in range(width)]
    for i, value in enumerate(pixels):
        if i % 2 == 0:
            codes.append(4)
        codes.append(value)
    codes.append(5)
    bits, nbits, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += 3
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + palette +
            b",\0\0\0\0" + struct.pack("<HH", width, height) + b"\0" + b"\x02" + blocks + b"\0;")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources"
    os.makedirs(folder, exist_ok=True)

    def write(name, width, height, pixel):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(width, height, pixel))

    write("default_icon.png", 48, 48, rounded_square(PURPLE, 48, 8, info_mark))
    write("Grey_arrow_right.png", 8, 14, chevron(GREY))
    write("purple_arrow_right.png", 8, 14, chevron(PURPLE))
    write("SupportDynamicAccessory.png", 16, 16, outside_arrow)
    write("Login_background.png", 320, 568, login_background)
    # The bars ("Navbar_background", "Navbar_with_logo") follow the brand: make_brand_images.py draws them.
    write("Check_Box_ticked.png", 22, 22, check_box(True))
    write("Check_Box_not_ticked.png", 22, 22, check_box(False))
    write("Intro_welcome.png", 200, 200, intro(PURPLE, phone_mark))
    write("Intro_subscriptions.png", 200, 200, intro(TURQUOISE, cards_mark))
    write("Intro_menu.png", 200, 200, intro(ORANGE, menu_mark))
    with open(os.path.join(folder, "loader.gif"), "wb") as f:
        f.write(gif(48, 48, lambda x, y: 1 if (x // 8 + y // 8) % 2 else 2))


if __name__ == "__main__":
    main()
