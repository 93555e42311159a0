#!/usr/bin/env python3
"""Fails when a file includes a header of a library its own library does not declare.

All headers live under one include root (src/), so the compiler finds any of them; this check is what
makes a library's declared edges (vemba_layer in src/CMakeLists.txt) binding. The map it reads is
written by CMake from those declarations: one line per library, "name<TAB>dirs<TAB>uses", dirs and
uses separated by ";".

    check_layers.py MAP LIBRARY STAMP SOURCE...

Only `#include "..."` lines naming a path under a library's folder are checked; others (system, Qt,
generated files) are not ours to judge. Comments at the end of an include line are allowed.
"""

import re
import sys

INCLUDE = re.compile(rb'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def read_map(path):
    libraries = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            name, dirs, uses = line.split("\t")
            libraries[name] = ([d for d in dirs.split(";") if d], {u for u in uses.split(";") if u})
    return libraries


def owner_finder(libraries):
    # Longest folder first, so a nested folder belongs to its own library.
    prefixes = sorted(((d.rstrip("/") + "/", name) for name, (dirs, _) in libraries.items() for d in dirs),
                      key=lambda p: -len(p[0]))

    def owner(path):
        for prefix, name in prefixes:
            if path.startswith(prefix):
                return name
        return None

    return owner


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    map_path, library, stamp = argv[1:4]
    sources = argv[4:]
    libraries = read_map(map_path)
    if library not in libraries:
        sys.stderr.write(f"check_layers: {library} is not in {map_path}\n")
        return 2
    allowed = libraries[library][1] | {library}
    owner = owner_finder(libraries)
    faults = []
    for source in sources:
        with open(source, "rb") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            included = match.group(1).decode("utf-8", "replace")
            target = owner(included)
            if target is None or target in allowed:
                continue
            line = text.count(b"\n", 0, match.start()) + 1
            faults.append(f'{source}:{line}: error: includes "{included}" of {target}, '
                          f"but {library} does not declare {target} (its USES in src/CMakeLists.txt)")
    if faults:
        sys.stderr.write("\n".join(faults) + "\n")
        sys.stderr.write(f"Layer check failed for {library}: give the lower side an interface or an entry, "
                         "or declare the edge if the layers allow it (docs/architecture.md).\n")
        return 1
    with open(stamp, "w", encoding="utf-8") as f:
        f.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
