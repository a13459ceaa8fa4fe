#!/usr/bin/env python3
"""Writes version 1 and version 2 of the patch bench's game.

usage: patchgame.py V1_DIR V2_DIR BIG_FILES BIG_MIB SMALL_FILES

Version 1: BIG_FILES files of BIG_MIB MiB, a zip-like pack of 40 members (local headers, data,
central directory) and SMALL_FILES files of 1-64 KiB. Version 2 changes about 1% of the bytes of
each big file (scattered 4 KiB overwrites and one 64 KiB insertion that shifts the rest),
rewrites the pack with one member replaced by another of a different size, and edits 1% of the
small files. Deterministic for given arguments.
"""
import os
import random
import struct
import sys
import zlib


def noise(rng, size):
    return rng.randbytes(size)


def texty(rng, size):
    words = [b"texture", b"sound", b"level", b"actor", b"mesh", b"light", b"0.25", b"1024", b"\n", b" "]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words)
    return bytes(out[:size])


def pack(members):
    out = bytearray()
    central = bytearray()
    for name, data in members:
        offset = len(out)
        crc = zlib.crc32(data)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0, crc, len(data), len(data), len(name), 0)
        out += name + data
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0, crc, len(data), len(data),
                               len(name), 0, 0, 0, 0, 0, offset) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members), len(central), len(out), 0)
    return bytes(out + central + end)


def write(folder, name, data):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    v1, v2, big_files, big_mib, small_files = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:6])
    rng = random.Random(25)
    for i in range(big_files):
        old = noise(rng, big_mib << 20)
        new = bytearray(old)
        for _ in range(max(1, (len(old) // 100 - 65536) // 4096)):
            at = rng.randrange(0, len(new) - 4096)
            new[at:at + 4096] = noise(rng, 4096)
        at = rng.randrange(0, len(new))
        new[at:at] = noise(rng, 65536)
        write(v1, f"big/data{i}.big", old)
        write(v2, f"big/data{i}.big", bytes(new))
    members = [(f"textures/t{i:02}.dds".encode(), noise(rng, 131072) + texty(rng, 131072)) for i in range(40)]
    write(v1, "packs/assets.pk3", pack(members))
    members[17] = (members[17][0], noise(rng, 180000) + texty(rng, 100000))
    write(v2, "packs/assets.pk3", pack(members))
    for i in range(small_files):
        data = texty(rng, rng.randrange(1024, 65536))
        write(v1, f"small/{i % 20}/f{i}.txt", data)
        if i % 100 == 0:
            data = bytearray(data)
            at = rng.randrange(0, len(data) - 16)
            data[at:at + 16] = noise(rng, 16)
            data = bytes(data)
        write(v2, f"small/{i % 20}/f{i}.txt", data)


main()
