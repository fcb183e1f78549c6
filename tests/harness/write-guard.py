#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Tests write only into their temporary homes and the build folder. This
# takes a listing (kind, size, modification time) of the places a stray
# write of the program would land, before and after a test run, and reports
# what changed:
#   write-guard.py snapshot HOME OUT.json [SYSTEM_FOLDER...]
#   write-guard.py compare BEFORE.json AFTER.json   (exit 1 on a change)
# (the system folders are /usr/share/themes and /usr/share/icons unless
# given: the guard's own test gives folders of its own)
#
# Watched: everything under /usr/share/themes and /usr/share/icons, and the
# folders under the real home that the program itself writes to (settings,
# caches, packs, themes, icons, the GTK 4 copy, the dconf database,
# downloads, the update folders). The rest of the real home is not watched:
# other programs on the machine (shells, editors, package tools, other test
# runs with their own temporary homes) change it all the time, and no test
# could reach it through the program.
#
# Package management running beside the tests (another build installing a
# package) is told apart by dpkg's own record: a file that dpkg lists with
# the same checksum, a file that went away together with its package, and
# the icon caches that dpkg's triggers rebuild are not counted.
import hashlib
import json
import os
import stat
import sys

SYSTEM = ["/usr/share/themes", "/usr/share/icons"]
HOME_PARTS = [
    ".RuoData", "ruo", "KX", ".themes", ".icons", ".local/share/icons", ".config/gtk-4.0",
    ".config/dconf", ".local/share/gnome-shell/extensions", "PexelWallpapers", "torvia.zip",
    "torviaUpdate", ".cache/torvia",
]
TRIGGER_OUTPUT = {"icon-theme.cache"}


def entry(path):
    st = os.lstat(path)
    if stat.S_ISDIR(st.st_mode):
        return ["d"]  # a folder's own time changes with any install beside it
    kind = "l" if stat.S_ISLNK(st.st_mode) else ("f" if stat.S_ISREG(st.st_mode) else "o")
    extra = os.readlink(path) if kind == "l" else st.st_mtime_ns
    return [kind, st.st_size, extra]


def walk(root, out):
    if not os.path.lexists(root):
        return
    out[root] = entry(root)
    if not os.path.isdir(root) or os.path.islink(root):
        return
    for folder, dirs, files in os.walk(root, followlinks=False):
        for name in dirs + files:
            path = os.path.join(folder, name)
            try:
                out[path] = entry(path)
            except OSError:
                pass


def packaged():
    """Path -> md5 of every file that dpkg installed under the watched system folders."""
    sums = {}
    info = "/var/lib/dpkg/info"
    try:
        names = [n for n in os.listdir(info) if n.endswith(".md5sums")]
    except OSError:
        return sums
    for name in names:
        try:
            with open(os.path.join(info, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    md5, _, rel = line.rstrip("\n").partition("  ")
                    path = "/" + rel
                    if any(path.startswith(root + "/") for root in SYSTEM):
                        sums[path] = md5
        except OSError:
            pass
    return sums


def md5(path):
    h = hashlib.md5()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def snapshot(home, out_path, system):
    listing = {}
    for root in system:
        walk(root, listing)
    for part in HOME_PARTS:
        walk(os.path.join(home, part), listing)
    with open(out_path, "w") as f:
        json.dump({"home": home, "files": listing, "packaged": packaged()}, f)


def from_packages(path, before, after):
    if os.path.basename(path) in TRIGGER_OUTPUT:
        return True
    if path in after["packaged"]:
        try:
            return os.path.isfile(path) and md5(path) == after["packaged"][path]
        except OSError:
            return False
    # Gone together with the package that brought it.
    return path in before["packaged"] and not os.path.lexists(path)


def compare(before_path, after_path):
    with open(before_path) as f:
        before = json.load(f)
    with open(after_path) as f:
        after = json.load(f)
    old, new = before["files"], after["files"]
    changes = []
    for path in sorted(set(old) | set(new)):
        a, b = old.get(path), new.get(path)
        if a == b:
            continue
        if from_packages(path, before, after):
            continue
        what = "created" if a is None else "removed" if b is None else "changed"
        changes.append("%s: %s" % (what, path))
    for line in changes:
        print("write guard: " + line)
    return 1 if changes else 0


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "snapshot":
        snapshot(sys.argv[2], sys.argv[3], sys.argv[4:] or SYSTEM)
        sys.exit(0)
    if len(sys.argv) == 4 and sys.argv[1] == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3]))
    print("usage: write-guard.py snapshot HOME OUT.json [SYSTEM_FOLDER...] | compare BEFORE.json AFTER.json", file=sys.stderr)
    sys.exit(2)
