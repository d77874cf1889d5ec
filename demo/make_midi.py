#!/usr/bin/env python3
"""Writes the demo's background music: a Standard MIDI File (format 1) of
eight bars in C major at 96 beats a minute, 20 seconds long, that ends on
its first chord so that it loops without a seam.

Usage: make_midi.py OUTPUT.mid
"""
import struct
import sys

TICKS = 480  # per quarter note
BEATS_PER_MINUTE = 96
BAR = 4  # beats

# Chords by half bar: (root for the bass, triad for the strings).
C, G, AM, F = (48, (60, 64, 67)), (43, (59, 62, 67)), (45, (57, 60, 64)), (41, (57, 60, 65))
CHORDS = [C, C, G, G, AM, AM, F, F, C, C, G, G, F, G, C, C]

# Melody as (pitch, beats); None is a rest. Eight bars of four beats.
MELODY = [
    (76, 1), (79, 1), (84, 1.5), (83, 0.5),
    (79, 2), (74, 1), (77, 1),
    (76, 1), (72, 1), (69, 1.5), (71, 0.5),
    (72, 1), (74, 1), (77, 2),
    (76, 1), (79, 1), (84, 1), (86, 1),
    (83, 1.5), (81, 0.5), (79, 2),
    (81, 1), (77, 1), (74, 1), (79, 1),
    (72, 3), (None, 1),
]


def ticks(beats):
    return int(round(beats * TICKS))


def variable_length(value):
    """A MIDI variable-length quantity."""
    data = [value & 0x7F]
    value >>= 7
    while value:
        data.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(data)


def track(events, name):
    """events: (tick, order, bytes); note-offs (order 0) sort before note-ons."""
    body = b"\x00\xff\x03" + variable_length(len(name)) + name.encode("ascii")
    now = 0
    for tick, _, data in sorted(events, key=lambda e: (e[0], e[1])):
        body += variable_length(tick - now) + data
        now = tick
    end = ticks(len(CHORDS) * BAR / 2)
    body += variable_length(end - now) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def note(events, channel, pitch, start, length, velocity):
    events.append((start, 1, bytes((0x90 | channel, pitch, velocity))))
    events.append((start + length, 0, bytes((0x80 | channel, pitch, 0))))


def setup(channel, program, volume, reverb):
    return [(0, 0, bytes((0xC0 | channel, program))),
            (0, 0, bytes((0xB0 | channel, 7, volume))),
            (0, 0, bytes((0xB0 | channel, 91, reverb)))]


def conductor():
    tempo = 60000000 // BEATS_PER_MINUTE
    return [(0, 0, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
            (0, 0, b"\xff\x58\x04\x04\x02\x18\x08")]


def melody():
    events = setup(0, 11, 100, 60)  # vibraphone
    start = 0
    for pitch, beats in MELODY:
        if pitch is not None:
            note(events, 0, pitch, start, ticks(beats) - 20, 92)
        start += ticks(beats)
    return events


def strings():
    events = setup(1, 48, 70, 80)  # string ensemble
    half = ticks(BAR / 2)
    for i, (_, triad) in enumerate(CHORDS):
        for pitch in triad:
            note(events, 1, pitch, i * half, half - 10, 56)
    return events


def bass():
    events = setup(2, 33, 90, 30)  # fingered bass
    half = ticks(BAR / 2)
    for i, (root, _) in enumerate(CHORDS):
        note(events, 2, root, i * half, ticks(1) - 40, 84)
        note(events, 2, root + 7, i * half + ticks(1), ticks(1) - 40, 72)
    return events


def drums():
    events = setup(9, 0, 70, 20)
    for beat in range(len(CHORDS) * BAR // 2):
        start = ticks(beat)
        if beat % BAR in (0, 2):
            note(events, 9, 36, start, ticks(0.25), 64)  # bass drum
        for eighth in (0, 1):
            note(events, 9, 42, start + ticks(eighth / 2), ticks(0.25), 30 + 10 * (eighth == 0))
    return events


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    assert sum(beats for _, beats in MELODY) == len(CHORDS) * BAR / 2
    tracks = [track(conductor(), "KVET Demo"), track(melody(), "Melody"),
              track(strings(), "Strings"), track(bass(), "Bass"), track(drums(), "Drums")]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS)
    with open(sys.argv[1], "wb") as out:
        out.write(header + b"".join(tracks))


if __name__ == "__main__":
    main()
