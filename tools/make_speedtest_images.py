#!/usr/bin/env python3
"""Draws the data speed screen's gauge dial and needle, its history button, and the speed history row's
time-line circles, speed picture and arrows (both looks) as small PNGs.

    tools/make_speedtest_images.py [resources/QuarvoBundle.bundle]

The needle's pivot lies at the centre of its square image, so the screen turns the image about its centre.
"""
import math
import os
import struct
import sys
import zlib

PURPLE = (77, 21, 112)
DARK_PURPLE = (50, 0, 75)
BLUE = (0, 122, 201)
ORANGE = (235, 98, 39)
GREY = (200, 200, 200)
DARK_GREY = (90, 90, 90)
WHITE = (255, 255, 255)

SAMPLES = 3  # per axis, for smooth edges


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def shapes(*layers):
    """A pixel function from (colour, inside(x, y)) layers, later layers on top, edges smoothed."""
    def pixel(x, y):
        out = [0.0, 0.0, 0.0, 0.0]
        for colour, inside in layers:
            hits = sum(inside(x + (i + 0.5) / SAMPLES, y + (j + 0.5) / SAMPLES)
                       for i in range(SAMPLES) for j in range(SAMPLES))
            a = hits / (SAMPLES * SAMPLES)
            if a == 0:
                continue
            for k in range(3):
                out[k] = colour[k] * a + out[k] * (1 - a)
            out[3] = a + out[3] * (1 - a)
        if out[3] == 0:
            return (0, 0, 0, 0)
        return tuple(int(round(c)) for c in out[:3]) + (int(round(out[3] * 255)),)
    return pixel


def angle_of(dx, dy):
    """Degrees clockwise from straight up."""
    return math.degrees(math.atan2(dx, -dy))


def gauge(size):
    c = size / 2
    outer, inner = c - 4, c - 20

    def band(start, end):
        def inside(x, y):
            dx, dy = x - c, y - c
            r = math.hypot(dx, dy)
            return inner <= r <= outer and start <= angle_of(dx, dy) <= end
        return inside

    def ticks(x, y):
        dx, dy = x - c, y - c
        r = math.hypot(dx, dy)
        if not (inner - 14 <= r <= inner - 4):
            return False
        a = angle_of(dx, dy)
        # A tick every 2 Mbit/s: every 24 degrees from -120 to +120.
        return any(abs(a - t) * math.pi / 180 * r < 1.2 for t in range(-120, 121, 24))

    return shapes((GREY, band(-120, 120)), (BLUE, band(-120, 0)), (PURPLE, band(0, 120)), (DARK_GREY, ticks))


def needle(size):
    c = size / 2
    length = c - 26

    def blade(x, y):
        dx, dy = x - c, c - y  # up is positive
        if dy < -6 or dy > length:
            return False
        half = 4.0 * (1 - max(dy, 0) / length) + 0.6
        return abs(dx) <= half

    def hub(x, y):
        return math.hypot(x - c, y - c) <= 9

    def dot(x, y):
        return math.hypot(x - c, y - c) <= 3

    return shapes((ORANGE, blade), (DARK_PURPLE, hub), (WHITE, dot))


def history_icon(colour):
    # A clock face with two hands.
    def ring(x, y):
        return 8.5 <= math.hypot(x - 12, y - 12) <= 11

    def hands(x, y):
        return (abs(x - 12) <= 1 and 5 <= y <= 12.5) or (abs(y - 12) <= 1 and 11.5 <= x <= 17)
    return shapes((colour, ring), (colour, hands))


def circle(part):
    # The history's time line: a vertical line through a ring; the first row's line starts at the ring, the
    # last row's line ends at it.
    w, h = 44, 84
    cx, cy = w / 2, h / 2

    def line(x, y):
        if abs(x - cx) > 1.5:
            return False
        if part == "top":
            return y >= cy
        if part == "bot":
            return y <= cy
        return True

    def disc(x, y):
        return math.hypot(x - cx, y - cy) <= 20

    def rim(x, y):
        return 18 <= math.hypot(x - cx, y - cy) <= 20
    return shapes((GREY, line), (WHITE, disc), (PURPLE, rim))


def speed_glyph():
    # A small gauge: an arc and a needle, for the history rows.
    c = 16

    def arc(x, y):
        dx, dy = x - c, y - c
        return 10 <= math.hypot(dx, dy) <= 13 and -120 <= angle_of(dx, dy) <= 120

    def hand(x, y):
        # From the centre towards +40 degrees.
        dx, dy = x - c, y - c
        t = dx * math.sin(math.radians(40)) - dy * math.cos(math.radians(40))
        d = abs(dx * math.cos(math.radians(40)) + dy * math.sin(math.radians(40)))
        return -1 <= t <= 10 and d <= 1.3

    def hub(x, y):
        return math.hypot(x - c, y - c) <= 2.5
    return shapes((PURPLE, arc), (ORANGE, hand), (PURPLE, hub))


def arrow(down, colour):
    def inside(x, y):
        yy = y if down else 16 - y
        shaft = abs(x - 8) <= 1.6 and 1 <= yy <= 10
        head = 8 <= yy <= 15 and abs(x - 8) <= (15 - yy)
        return shaft or head
    return shapes((colour, inside))


def write(folder, name, width, height, pixel):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(png(width, height, pixel))


def main():
    bundle = sys.argv[1] if len(sys.argv) > 1 else os.path.join("resources", "QuarvoBundle.bundle")
    newer = os.path.join(bundle, "Images~iOS7.bundle")
    for folder in (bundle, newer):
        write(folder, "speed_gauge.png", 220, 220, gauge(220))
        write(folder, "speed_needle.png", 220, 220, needle(220))
        write(folder, "history.png", 24, 24, history_icon(PURPLE if folder == newer else WHITE))
        for part in ("top", "mid", "bot"):
            write(folder, "circle_%s.png" % part, 44, 84, circle(part))
        write(folder, "g_speed.png", 32, 32, speed_glyph())
        write(folder, "down.png", 16, 16, arrow(True, BLUE))
        write(folder, "up.png", 16, 16, arrow(False, PURPLE))


if __name__ == "__main__":
    main()
