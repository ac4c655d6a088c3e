#!/usr/bin/env python3
"""Writes the archives of the extraction benchmark into a folder, made of
real members of the committed fixtures under new names (an LHA archive is a
sequence of members, so copies make a large archive):

  large.lzh   16 copies of a 1.2 MB text as "-lh5-" and 48 copies each of
              two "-lh7-" members (about 30 MB decoded)
  many.lzh    3000 small "-lh5-" MIDI members (about 23 MB decoded)

Usage: make_archives.py FIXTURE_DIR OUTPUT_DIR
"""
import sys
from pathlib import Path


def members(archive):
    """(header, packed) of each level-0/1 member, walking by sizes."""
    data = archive.read_bytes()
    pos = 0
    while pos + 22 <= len(data) and data[pos] != 0:
        base = data[pos] + 2
        level = data[pos + 20]
        if level > 1:
            raise ValueError(f"{archive}: only level-0 and level-1 members are renamed")
        packed = int.from_bytes(data[pos + 7:pos + 11], "little")
        yield data[pos:pos + base], data[pos + base:pos + base + packed]
        pos += base + packed


def renamed(header, name):
    """The base header with another name, size byte and checksum redone."""
    old_length = header[21]
    body = header[2:21] + bytes([len(name)]) + name + header[22 + old_length:]
    return bytes([len(body), sum(body) & 0xFF]) + body


def main():
    fixtures, out = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    long_text = next(members(fixtures / "E_lha213_lh5_long.lzh"))
    lh7 = list(members(fixtures / "A_lh7_L0.lzh"))
    lh7_pair = [lh7[1], lh7[6]]  # licenses.txt, window.bin
    large = bytearray()
    for i in range(16):
        large += renamed(long_text[0], b"text%02d.txt" % i) + long_text[1]
    for i in range(48):
        for j, (header, packed) in enumerate(lh7_pair):
            large += renamed(header, b"lh7_%02d_%d.bin" % (i, j)) + packed
    (out / "large.lzh").write_bytes(bytes(large) + b"\0")

    song = next(members(fixtures / "A_lh5_L0.lzh"))
    many = bytearray()
    for i in range(3000):
        many += renamed(song[0], b"song%04d.mid" % i) + song[1]
    (out / "many.lzh").write_bytes(bytes(many) + b"\0")


if __name__ == "__main__":
    main()
