#!/usr/bin/env python3
"""Unpacks WOFF (1.0) fonts into plain TrueType/OpenType files: the form the font loader reads without
inflating every table at each start.  Usage: woff_to_sfnt.py [--family NAME] OUT_DIR IN.woff...
(OUT_DIR/<name>.ttf)

--family NAME: a font whose family is "NAME <style>" (a weight shipped as a family of its own, "DM Sans
Medium") is renamed to family NAME, style <style>, so that the weights load as one family with one face per
weight, which is what the font database matches weights in."""
import os, struct, sys, zlib


def table_checksum(body):
    body = body + b"\0" * (-len(body) % 4)
    return sum(struct.unpack(">%dI" % (len(body) // 4), body)) & 0xFFFFFFFF


def renamed(name_table, family):
    """The name table with the family (name 1) NAME and the style (name 2) the rest of the old family."""
    fmt, count, _storage = struct.unpack_from(">HHH", name_table, 0)
    if fmt != 0:
        return name_table
    records = []
    for i in range(count):
        platform, encoding, language, name_id, length, offset = struct.unpack_from(">6H", name_table, 6 + 12 * i)
        records.append([platform, encoding, language, name_id,
                        name_table[_storage + offset:_storage + offset + length]])

    def text(record):
        return record[4].decode("utf-16-be" if record[0] in (0, 3) else "latin-1")

    def encoded(record, value):
        return value.encode("utf-16-be" if record[0] in (0, 3) else "latin-1")

    changed = False
    for record in records:
        if record[3] != 1 or not text(record).startswith(family + " "):
            continue
        changed = True
        style = text(record)[len(family) + 1:]
        record[4] = encoded(record, family)
        for other in records:
            if other[3] == 2 and other[:3] == record[:3]:
                other[4] = encoded(other, style)
    if not changed:
        return name_table
    head = bytearray(struct.pack(">HHH", 0, count, 6 + 12 * count))
    strings = bytearray()
    for platform, encoding, language, name_id, value in records:
        head += struct.pack(">6H", platform, encoding, language, name_id, len(value), len(strings))
        strings += value
    return bytes(head + strings)


def unpack(data, family=None):
    signature, flavor, _length, count = struct.unpack_from(">4sIIH", data, 0)
    if signature != b"wOFF":
        raise ValueError("not a WOFF file")
    tables = []
    changed = False
    for i in range(count):
        tag, offset, packed, size, checksum = struct.unpack_from(">4sIIII", data, 44 + 20 * i)
        body = data[offset:offset + packed]
        if packed < size:
            body = zlib.decompress(body)
        if len(body) != size:
            raise ValueError("table %r has the wrong length" % tag)
        kept = body
        if family and tag == b"name":
            body = renamed(body, family)
        if body is not kept:
            checksum = table_checksum(body)
            changed = True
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
    font = bytearray(out + bodies)
    if changed:
        # The head table's whole-file checksum, over the file with that field zeroed.
        for i in range(count):
            tag, _sum, offset, _length = struct.unpack_from(">4sIII", font, 12 + 16 * i)
            if tag == b"head":
                struct.pack_into(">I", font, offset + 8, 0)
                struct.pack_into(">I", font, offset + 8, (0xB1B0AFBA - table_checksum(bytes(font))) & 0xFFFFFFFF)
    return bytes(font)


def main():
    args = sys.argv[1:]
    family = None
    if args[:1] == ["--family"]:
        family = args[1]
        args = args[2:]
    out_dir = args[0]
    os.makedirs(out_dir, exist_ok=True)
    for path in args[1:]:
        with open(path, "rb") as f:
            font = unpack(f.read(), family)
        name = os.path.splitext(os.path.basename(path))[0] + ".ttf"
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(font)


if __name__ == "__main__":
    main()
