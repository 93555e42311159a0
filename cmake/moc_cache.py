#!/usr/bin/env python3
"""Runs moc through a cache keyed by everything moc read, the way ccache's direct mode keys a compile.

    moc_cache.py MOC SOURCE_DIR BUILD_DIR CACHE_DIR -- <moc arguments as AUTOMOC gives them>

moc follows every #include of a header, through Qt's and the C++ library's (about 400 files, a second or
more a header), and AUTOMOC reruns it for each header in every new build folder. Its output depends only on
its arguments, the header and the files it read, which its dependency file lists; so an entry is found by
the arguments and the header, and used only when every file it read is as it was then: files of the
checkout or the build folder by content, others (the system's headers) by size and modification time.
Paths under the checkout and the build folder are kept relative, so two build folders of one checkout, or
two checkouts, share entries; anything else, or an error, runs moc itself.
"""
import hashlib
import json
import os
import sys

VERSION = b"moc-cache 1"
MAX_VARIANTS = 4
UNUSED_DAYS = 30


def digest(data):
    return hashlib.sha256(data).hexdigest()


def file_digest(path):
    with open(path, "rb") as f:
        return digest(f.read())


class Roots:
    """Swaps the build folder and the checkout for markers, and back (the build folder first: it may lie
    inside the checkout)."""

    def __init__(self, source, build):
        self.pairs = [(os.path.normpath(build), "@BUILD@"), (os.path.normpath(source), "@SOURCE@")]

    def hide(self, text):
        for path, marker in self.pairs:
            text = text.replace(path, marker)
        return text

    def show(self, text):
        for path, marker in self.pairs:
            text = text.replace(marker, path)
        return text

    def is_ours(self, path):
        path = os.path.normpath(path)
        return any(path.startswith(p + "/") for p, _ in self.pairs)


def parse_depfile(text):
    """The files of a make rule 'target: a b \\ c', unescaping spaces."""
    body = text.split(":", 1)[1] if ":" in text else ""
    body = body.replace("\\\n", " ")
    files, current, i = [], [], 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body) and body[i + 1] == " ":
            current.append(" ")
            i += 2
            continue
        if c.isspace():
            if current:
                files.append("".join(current))
                current = []
        else:
            current.append(c)
        i += 1
    if current:
        files.append("".join(current))
    return files


def stamp(path, roots):
    """What an entry remembers of a file it read."""
    if roots.is_ours(path):
        return "c" + file_digest(path)
    st = os.stat(path)
    return "s%d:%d" % (st.st_size, st.st_mtime_ns)


def run_moc(moc, args):
    import subprocess
    return subprocess.run([moc] + args, capture_output=True)


def main():
    if len(sys.argv) < 6 or sys.argv[5] != "--":
        sys.exit("usage: moc_cache.py MOC SOURCE_DIR BUILD_DIR CACHE_DIR -- ARGS")
    moc, source, build, cache = sys.argv[1:5]
    args = sys.argv[6:]

    def plain():
        os.execv(moc, [moc] + args)

    try:
        output = args[args.index("-o") + 1]
    except (ValueError, IndexError):
        plain()
    if "--output-dep-file" not in args or "--dep-file-path" in args or any(a.startswith("@") for a in args):
        plain()
    header = args[-1]
    depfile = output + ".d"
    roots = Roots(source, build)

    try:
        moc_stat = os.stat(moc)
        with open(header, "rb") as f:
            header_bytes = f.read()
    except OSError:
        plain()
    # moc writes the header's include relative to the output, so that path is part of the key.
    layout = os.path.relpath(header, os.path.dirname(output))
    key = digest(b"\0".join([VERSION, moc.encode(), b"%d:%d" % (moc_stat.st_size, moc_stat.st_mtime_ns),
                             layout.encode()] + [roots.hide(a).encode() for a in args] + [header_bytes]))
    folder = os.path.join(cache, key[:2], key)

    # A hit: an entry whose every file read is unchanged.
    try:
        names = sorted(os.listdir(folder))
    except OSError:
        names = []
    for name in names:
        try:
            with open(os.path.join(folder, name)) as f:
                entry = json.load(f)
            if all(stamp(roots.show(path), roots) == seen for path, seen in entry["read"]):
                write_atomically(output, roots.show(entry["output"]).encode())
                write_atomically(depfile, roots.show(entry["depfile"]).encode())
                sys.stderr.write(roots.show(entry["stderr"]))
                os.utime(os.path.join(folder, name))
                return 0
        except (OSError, ValueError, KeyError, TypeError):
            continue

    result = run_moc(moc, args)
    sys.stdout.buffer.write(result.stdout)
    sys.stderr.buffer.write(result.stderr)
    if result.returncode != 0:
        return result.returncode
    try:
        with open(output, "rb") as f:
            out_text = f.read().decode()
        with open(depfile, "rb") as f:
            dep_text = f.read().decode()
        read = [(roots.hide(os.path.abspath(p)), stamp(p, roots)) for p in parse_depfile(dep_text)]
        entry = {"read": read, "output": roots.hide(out_text), "depfile": roots.hide(dep_text),
                 "stderr": roots.hide(result.stderr.decode())}
        os.makedirs(folder, exist_ok=True)
        blob = json.dumps(entry).encode()
        write_atomically(os.path.join(folder, digest(blob)[:16] + ".json"), blob)
        prune(folder)
        if int.from_bytes(os.urandom(2), "little") < 328:  # one run in 200
            forget_unused(cache)
    except (OSError, UnicodeDecodeError):
        pass  # moc's output stands; it is only not kept
    return 0


def write_atomically(path, data):
    import tempfile
    directory = os.path.dirname(path) or "."
    fd, temp = tempfile.mkstemp(dir=directory, prefix=".moc-cache-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(temp, path)
    except BaseException:
        try:
            os.unlink(temp)
        except OSError:
            pass
        raise


def prune(folder):
    """Keeps the few variants last used (one per state of the files a header reads)."""
    entries = []
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        try:
            entries.append((os.stat(path).st_mtime_ns, path))
        except OSError:
            pass
    for _, path in sorted(entries, reverse=True)[MAX_VARIANTS:]:
        try:
            os.unlink(path)
        except OSError:
            pass


def forget_unused(cache):
    """Drops what no build has used for a month (a header edited since, a folder gone)."""
    import time
    limit = time.time() - UNUSED_DAYS * 86400
    for top, _, files in os.walk(cache):
        for name in files:
            path = os.path.join(top, name)
            try:
                if os.stat(path).st_mtime < limit:
                    os.unlink(path)
            except OSError:
                pass


if __name__ == "__main__":
    sys.exit(main())
