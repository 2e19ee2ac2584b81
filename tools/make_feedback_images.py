#!/usr/bin/env python3
"""Draws the network-report steps' images into the framework bundle (both looks) as small PNGs: the
chosen-row marks (checked, unchecked), the history row's small map marker (map_small) and the location
step's pin (location_pin).

    tools/make_feedback_images.py [resources/QuarvoBundle.bundle]
"""
import os
import struct
import sys
import zlib

PURPLE = (77, 21, 112, 255)
# An unchosen row's ring still reads on white (3:1 or more).
GREY = (128, 128, 128, 255)
WHITE = (255, 255, 255, 255)
ORANGE = (217, 64, 26, 255)
CLEAR = (0, 0, 0, 0)


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def distance(x, y, cx, cy):
    return ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5


def near_segment(x, y, a, b, width):
    # Whether the pixel centre lies within width/2 of the segment a-b.
    px, py = x + 0.5, y + 0.5
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return ((px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2) ** 0.5 <= width / 2


def checked(colour):
    # A filled disc with a white tick.
    def pixel(x, y):
        if distance(x, y, 11, 11) > 10.5:
            return CLEAR
        tick = near_segment(x, y, (6, 11.5), (9.5, 15), 2.4) or near_segment(x, y, (9.5, 15), (16, 7.5), 2.4)
        return WHITE if tick else colour
    return pixel


def unchecked(colour):
    # An empty ring.
    def pixel(x, y):
        return colour if 9 <= distance(x, y, 11, 11) <= 10.5 else CLEAR
    return pixel


def marker(colour, width, height):
    # A map marker: a round head with a hole, narrowing to a point at the bottom.
    radius = width / 2 - 0.5
    cx, cy = width / 2, radius + 0.5

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        d = distance(x, y, cx, cy)
        if d <= radius:
            return WHITE if d <= radius * 0.38 else colour
        if cy <= py <= height:
            # The point: a triangle from the head's widest line down to the tip.
            half = radius * (height - py) / (height - cy)
            return colour if abs(px - cx) <= half * 0.8 else CLEAR
        return CLEAR
    return pixel


def write(folder, name, width, height, pixel):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(png(width, height, pixel))


def main():
    bundle = sys.argv[1] if len(sys.argv) > 1 else os.path.join("resources", "QuarvoBundle.bundle")
    newer = os.path.join(bundle, "Images~iOS7.bundle")
    for folder in (bundle, newer):
        write(folder, "checked.png", 22, 22, checked(PURPLE))
        write(folder, "unchecked.png", 22, 22, unchecked(GREY))
        write(folder, "map_small.png", 12, 16, marker(PURPLE, 12, 16))
        write(folder, "location_pin.png", 30, 40, marker(ORANGE, 30, 40))


if __name__ == "__main__":
    main()
