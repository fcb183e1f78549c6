#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes an archive exactly as described, hostile entries included.

make_archive.py OUT SPEC: OUT ends in ".zip" or ".tar"; SPEC is a JSON list
of entries {"name": ..., "kind": "file"|"dir"|"link"|"hardlink"|"fifo",
"data": text (file), "target": text (link, hardlink)}, written in order.
"""
import io
import json
import stat
import sys
import tarfile
import zipfile


def write_zip(out, entries):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for e in entries:
            kind = e.get("kind", "file")
            name = e["name"]
            info = zipfile.ZipInfo(name + ("/" if kind == "dir" and not name.endswith("/") else ""))
            info.create_system = 3  # Unix, so the mode bits count
            if kind == "dir":
                info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
                z.writestr(info, b"")
            elif kind == "link":
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
                z.writestr(info, e["target"].encode())
            elif kind == "fifo":
                info.external_attr = (stat.S_IFIFO | 0o644) << 16
                z.writestr(info, b"")
            else:
                info.external_attr = (stat.S_IFREG | e.get("mode", 0o644)) << 16
                z.writestr(info, e.get("data", "").encode())


def write_tar(out, entries):
    with tarfile.open(out, "w") as t:
        for e in entries:
            kind = e.get("kind", "file")
            info = tarfile.TarInfo(e["name"])
            data = None
            if kind == "dir":
                info.type, info.mode = tarfile.DIRTYPE, 0o755
            elif kind == "link":
                info.type, info.linkname = tarfile.SYMTYPE, e["target"]
            elif kind == "hardlink":
                info.type, info.linkname = tarfile.LNKTYPE, e["target"]
            elif kind == "fifo":
                info.type = tarfile.FIFOTYPE
            else:
                data = e.get("data", "").encode()
                info.size = len(data)
            t.addfile(info, io.BytesIO(data) if data is not None else None)


def main():
    out, spec = sys.argv[1], json.loads(sys.argv[2])
    (write_zip if out.endswith(".zip") else write_tar)(out, spec)


if __name__ == "__main__":
    main()
