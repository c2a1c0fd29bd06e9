#!/usr/bin/env python3
"""Writes the tiny texture images of the built-in system library.

Run from anywhere; the images land in system/maps/ beside this script. The
output is fixed, so running it again changes nothing.
"""
import os
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def checker(light, dark, cell):
    return lambda x, y: light if (x // cell + y // cell) % 2 == 0 else dark


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "system", "maps")
    os.makedirs(folder, exist_ok=True)
    images = {
        "checker.png": png(8, 8, checker((230, 230, 230), (40, 40, 40), 4)),
        "checker_preview.png": png(2, 2, checker((230, 230, 230), (40, 40, 40), 1)),
    }
    for name, data in images.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
