#!/usr/bin/env python3
"""Writes the demo's binary content into a content folder: a picture and a
sound, made the same way on every run, so that the repository holds no
binary files. The picture is mostly noise, which does not compress: it is
what makes the demo archive span several volumes.

Usage: make_assets.py CONTENT_DIR
"""
import math
import os
import random
import struct
import sys
import wave


def write_static_bmp(path, width=256, height=320, seed=437):
    """A 24-bit bottom-up BMP: TV static over a faint diagonal gradient."""
    rng = random.Random(seed)
    row_size = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height):
        row = bytearray()
        for x in range(width):
            shade = (x + y) * 96 // (width + height)
            noise = rng.getrandbits(24)
            row += bytes(((noise & 0xFF) // 2 + shade,
                          ((noise >> 8) & 0xFF) // 2 + shade,
                          ((noise >> 16) & 0xFF) // 2 + shade))
        row += bytes(row_size - len(row))
        pixels += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels),
                       2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def write_chime_wav(path, rate=22050, seconds=1.5):
    """A bell-like chime: a C major triad with partials, fading out."""
    notes = (523.25, 659.25, 783.99)
    frames = bytearray()
    for i in range(int(rate * seconds)):
        t = i / rate
        value = 0.0
        for n, freq in enumerate(notes):
            start = n * 0.08
            if t < start:
                continue
            age = t - start
            envelope = math.exp(-3.0 * age)
            value += envelope * (math.sin(2 * math.pi * freq * age)
                                 + 0.3 * math.sin(2 * math.pi * 2.76 * freq * age))
        frames += struct.pack("<h", int(max(-1.0, min(1.0, value / 4)) * 32000))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(frames))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    content = sys.argv[1]
    for folder in ("data/textures", "data/sounds"):
        os.makedirs(os.path.join(content, folder), exist_ok=True)
    write_static_bmp(os.path.join(content, "data/textures/static.bmp"))
    write_chime_wav(os.path.join(content, "data/sounds/chime.wav"))


if __name__ == "__main__":
    main()
