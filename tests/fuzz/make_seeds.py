#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/seed-*.

The write_file_data contents and list must match write_file_data_fuzz.cpp; the settings table
is read from src/config/Settings.cpp. Inputs that once failed live beside the seeds as
crash-* files and are never rewritten here."""
import bz2
import hashlib
import os
import re
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def md5(b):
    return hashlib.md5(b).hexdigest()


# manifest
H = md5(b"x")
manifests = {
    "plain": '<files>\n  <self path="launcher" hash="%s" size="77"/>\n'
             '  <critical path="bin\\game.exe" hash="%s" size="10" timestamp="3FF0000000000000"/>\n'
             '  <file path="data\\b.dat" hash="%s" size="20" once=""/>\n</files>\n' % (H, H, H),
    "case": '<r><file path="Data\\A.dat" hash="%s" size="1"/><file path="data\\a.dat" hash="%s" size="2"/></r>' % (H, H),
    "crlf": '<r>\r\n<file path="x" hash="%s" size="5"\r\n timestamp="1"/>\r\n</r>\r\n' % H,
    "traversal": '<r><file path="..\\evil" hash="%s" size="1"/></r>' % H,
    "timestamp-element": "<r><timestamp/></r>",
    "bad-hash": '<r><self path="l" hash="zz"/></r>',
    "nested": "<a>" * 200 + "</a>" * 200,
    "entities": '<!DOCTYPE r [<!ENTITY e "x">]><r><file path="&e;&#x41;" hash="%s" size="1"/></r>' % H,
}
for name, text in manifests.items():
    write("manifest", name, text.encode())
write("manifest", "utf16", b"\xff\xfe" + manifests["plain"].encode("utf-16-le"))
write("manifest", "bom", b"\xef\xbb\xbf" + manifests["plain"].encode())

# write_file_data: first byte picks the chunk size (index into the target's table)
alpha = b"alpha " * 300
data_bytes = bytes(range(256)) * 4
objs = [bz2.compress(alpha, 1), bz2.compress(b"", 1), bz2.compress(data_bytes, 1)]
whole = b"".join(objs)
for i, chunk in enumerate([0, 2, 4, 7]):
    write("write_file_data", "whole-%d" % i, bytes([chunk]) + whole)
write("write_file_data", "trailing", bytes([3]) + whole + b"more bytes")
write("write_file_data", "missing", bytes([4]) + b"Missing a.bin.bz2\n\n\n")
write("write_file_data", "text-then-objects", bytes([5]) + b"<html>502</html>" + whole)
write("write_file_data", "cut", bytes([1]) + whole[: len(whole) // 2])
write("write_file_data", "corrupt", bytes([6]) + objs[0][:30] + b"\x00" * 8 + objs[0][38:] + objs[1])
write("write_file_data", "mismatch", bytes([7]) + bz2.compress(b"other", 1) + objs[1] + objs[2])

# resource_bundle: image + entries + directory + trailer (docs/resource-bundle.md)
def bundle(entries):
    data = b""
    directory = b""
    for typ, ident, payload in entries:
        name = b""
        if isinstance(ident, str):
            name = ident.encode("utf-16-le")
            header = struct.pack("<HHIQQ", typ, len(ident), 0, len(data), len(payload))
        else:
            header = struct.pack("<HHIQQ", typ, 0, ident, len(data), len(payload))
        directory += header + name
        data += payload
    size = len(data) + len(directory) + 32
    trailer = struct.pack("<QQII", size, len(data), len(entries), 1) + b"VLBUNDLE"
    return data + directory + trailer


image = b"\x7fELF" + b"\0" * 12
write("resource_bundle", "empty", image + bundle([]))
write("resource_bundle", "three", image + bundle([(10, 64832, b"abc"), (6, 3, "Hello".encode("utf-16-le")),
                                                   (10, "TRAJANPRO", b"font")]))
write("resource_bundle", "no-bundle", image)
write("resource_bundle", "odd-string", image + bundle([(6, 1, b"abc")]))

# settings: six length-prefixed UTF-16 records, XORed with the table
table_src = open(os.path.join(ROOT, "src/config/Settings.cpp")).read()
body = table_src[table_src.index("kSettingsTable = {") : table_src.index("};")]
table = bytes(int(x, 16) for x in re.findall(r"0x([0-9a-f]{2})", body))
assert len(table) == 512


def settings(records):
    plain = b""
    for r in records:
        u = r.encode("utf-16-le")
        plain += struct.pack("<H", len(u) // 2) + u
    return bytes(b ^ table[i % 512] for i, b in enumerate(plain))


write("settings", "typical", settings(["", "http://127.0.0.1:8080/game/", "Varnoth", "0", "1", "bin\\game.exe"]))
write("settings", "unicode", settings(["x", "http://h/é/", "شريط", "1", "0", "ä\\b.exe"]))
write("settings", "short", settings(["", "http://h/"]))
write("settings", "long", settings(["a" * 700, "b" * 300, "", "", "", "c"]))


# pngpack: first byte 1 = plain content (PNG streams + table), scrambled by the target
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, color_type, depth, rows, interlace=0, extra=b""):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, interlace)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


rgba = png(2, 2, 6, 8, b"\0" + b"\xff\0\0\x80" * 2 + b"\0" + b"\0\xff\0\xff" * 2)
gray = png(3, 1, 0, 8, b"\0\x10\x20\x30")
palette = png(2, 1, 3, 8, b"\0\x00\x01", extra=chunk(b"PLTE", b"\xff\0\0\0\0\xff") + chunk(b"tRNS", b"\x80"))


def pack(images):
    plain = b""
    table = b""
    for ident, data in images:
        table += struct.pack("<iIi", ident, 0, len(plain))
        plain += data
    return plain + table


write("pngpack", "one", b"\x01" + pack([(-1, rgba)]))
write("pngpack", "three", b"\x01" + pack([(150, rgba), (151, gray), (152, palette)]))
write("pngpack", "duplicate-id", b"\x01" + pack([(7, gray), (7, rgba)]))
write("pngpack", "bad-offset", b"\x01" + pack([(1, rgba)]) + struct.pack("<iIi", 2, 0, 1 << 30))

# paths: first byte odd = UTF-16LE, even = UTF-8
for i, p in enumerate(["data\\a.bin", "..\\evil", "/etc/passwd", "C:\\x", "a/./b", "dir\\..", "ok name-é.txt",
                       "a\x00b", "launcher", "-rf", "it's", "%TEMP%", "a\\b\\c\\d\\e"]):
    write("paths", "utf8-%d" % i, b"\x00" + p.encode())
write("paths", "utf16-surrogate", b"\x01" + "a\\b".encode("utf-16-le") + b"\x00\xd8")

# bzip2_blocks: first byte picks the chunk size (index into the target's table), then one stream
import random

rng = random.Random(7)
alternating = bytes(b"ab"[i % 2] for i in range(150000))  # two blocks at level 1, a few hundred bytes
varied = bytes(rng.choice(b"abcd") for _ in range(3000))
# Byte values whose map in each block header spells the block marker (see tests/support/Bzip2Util).
values = [2, 3, 7, 9, 15, 17, 19, 20, 23, 26, 29, 30, 33, 35, 38, 39, 41, 43, 44, 47]
chance, previous = bytearray(), 0
for _ in range(101000):
    v = rng.choice([x for x in values if x != previous])
    chance.append(v)
    previous = v
write("bzip2_blocks", "one-block", bytes([0]) + bz2.compress(varied, 9))
write("bzip2_blocks", "two-blocks", bytes([1]) + bz2.compress(alternating, 1))
write("bzip2_blocks", "chance-marker", bytes([2]) + bz2.compress(bytes(chance), 1))
write("bzip2_blocks", "empty", bytes([3]) + bz2.compress(b"", 1))
write("bzip2_blocks", "trailing", bytes([0]) + bz2.compress(varied, 9) + b"x")
