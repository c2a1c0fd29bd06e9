#!/usr/bin/env python3
"""Writes the texture images of the sample library.

Run from anywhere; the images land in library/maps/ beside this script. The
output is fixed, so running it again changes nothing. The PNG encoder is the
one that makes the built-in system library's images.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # leave no cache beside the shared encoder
sys.path.insert(0, os.path.join(HERE, "..", "host", "platform", "content"))
from make_images import png  # noqa: E402

SIZE = 32
BRICK_HEIGHT = 8
BRICK_WIDTH = 16
MORTAR = 1


def is_mortar(x, y):
    row = y // BRICK_HEIGHT
    shift = (BRICK_WIDTH // 2) * (row % 2)
    return y % BRICK_HEIGHT < MORTAR or (x + shift) % BRICK_WIDTH < MORTAR


def shade(x, y):
    """A small fixed variation per brick, so that the wall does not look flat."""
    row = y // BRICK_HEIGHT
    column = (x + (BRICK_WIDTH // 2) * (row % 2)) // BRICK_WIDTH
    return ((row * 7 + column * 13) % 5) * 6


def brick_color(x, y):
    if is_mortar(x, y):
        return (200, 196, 188)
    s = shade(x, y)
    return (150 + s, 62 + s // 2, 44 + s // 3)


def brick_bump(x, y):
    # Mortar lies deeper than the brick faces.
    level = 40 if is_mortar(x, y) else 210 + shade(x, y) // 2
    return (level, level, level)


def main():
    folder = os.path.join(HERE, "library", "maps")
    os.makedirs(folder, exist_ok=True)
    images = {
        "brick-color.png": png(SIZE, SIZE, brick_color),
        "brick-bump.png": png(SIZE, SIZE, brick_bump),
    }
    for name, data in images.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
