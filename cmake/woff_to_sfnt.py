#!/usr/bin/env python3
"""Unpacks WOFF (1.0) fonts into plain TrueType/OpenType files: the form the font loader reads without
inflating every table at each start.  Usage: woff_to_sfnt.py OUT_DIR IN.woff...  (OUT_DIR/<name>.ttf)"""
import os, struct, sys, zlib


def unpack(data):
    signature, flavor, _length, count = struct.unpack_from(">4sIIH", data, 0)
    if signature != b"wOFF":
        raise ValueError("not a WOFF file")
    tables = []
    for i in range(count):
        tag, offset, packed, size, checksum = struct.unpack_from(">4sIIII", data, 44 + 20 * i)
        body = data[offset:offset + packed]
        if packed < size:
            body = zlib.decompress(body)
        if len(body) != size:
            raise ValueError("table %r has the wrong length" % tag)
        tables.append((tag, checksum, body))
    tables.sort(key=lambda t: t[0])
    power = 1
    while power * 2 <= count:
        power *= 2
    search = power * 16
    out = bytearray(struct.pack(">IHHHH", flavor, count, search, power.bit_length() - 1, count * 16 - search))
    offset = 12 + 16 * count
    bodies = bytearray()
    for tag, checksum, body in tables:
        out += struct.pack(">4sIII", tag, checksum, offset + len(bodies), len(body))
        bodies += body + b"\0" * (-len(body) % 4)
    return bytes(out + bodies)


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for path in sys.argv[2:]:
        with open(path, "rb") as f:
            font = unpack(f.read())
        name = os.path.splitext(os.path.basename(path))[0] + ".ttf"
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(font)


if __name__ == "__main__":
    main()
