#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes an archive exactly as described, hostile entries included.

make_archive.py OUT SPEC: OUT ends in ".zip", ".tar" or ".tar.xz"; SPEC is a
JSON list of entries {"name": ..., "kind": "file"|"dir"|"link"|"hardlink"|
"fifo"|"chardev"|"many", "data": text (file), "target": text (link,
hardlink)}, written in order. More keys for what other writers do:
"zeros": N (file content of N zero bytes), "compress": "bzip2"|"stored"
(zip; deflate otherwise), "made_by": N (zip "version made by" system, 3 =
Unix otherwise), "central_name": the name the central directory gives
instead (as long as "name"), "declared": the uncompressed size both headers
declare, "unicode_name": the name an Info-ZIP Unicode Path field (0x7075) in
both headers gives, as archives made on other systems carry it; "many":
"count" empty files named by "name" % i.
"""
import io
import json
import stat
import struct
import sys
import tarfile
import zipfile
import zlib


def content(e):
    if "zeros" in e:
        return bytes(e["zeros"])
    return e.get("data", "").encode()


COMPRESS = {"bzip2": zipfile.ZIP_BZIP2, "stored": zipfile.ZIP_STORED}


def unicode_path(raw_name, name):
    """The Info-ZIP Unicode Path extra field: version 1, the CRC-32 of the
    header's own name, then the name in UTF-8."""
    data = struct.pack("<BI", 1, zlib.crc32(raw_name)) + name.encode()
    return struct.pack("<HH", 0x7075, len(data)) + data


def patch_zip(raw, entries):
    """Rewrites central names and declared sizes in the finished bytes."""
    raw = bytearray(raw)
    end = raw.rfind(b"PK\x05\x06")
    count = struct.unpack_from("<H", raw, end + 10)[0]
    at = struct.unpack_from("<I", raw, end + 16)[0]
    wanted = {e["name"]: e for e in entries if "central_name" in e or "declared" in e}
    for _ in range(count):
        nlen, xlen, clen = struct.unpack_from("<HHH", raw, at + 28)
        local = struct.unpack_from("<I", raw, at + 42)[0]
        name = bytes(raw[at + 46:at + 46 + nlen]).decode()
        e = wanted.get(name)
        if e and "declared" in e:
            struct.pack_into("<I", raw, at + 24, e["declared"])
            struct.pack_into("<I", raw, local + 22, e["declared"])
        if e and "central_name" in e:
            new = e["central_name"].encode()
            assert len(new) == nlen
            raw[at + 46:at + 46 + nlen] = new
        at += 46 + nlen + xlen + clen
    return bytes(raw)


def write_many_zip(out, entries):
    """Stored entries written as raw records: fast for a great many."""
    names = []
    for e in entries:
        if e.get("kind") == "many":
            names += [(e["name"] % i, b"") for i in range(e["count"])]
        else:
            names.append((e["name"], content(e)))
    body, central = [], []
    at = 0
    local = struct.Struct("<IHHHHHIIIHH").pack
    record = struct.Struct("<IHHHHHHIIIHHHHHII").pack
    attributes = (stat.S_IFREG | 0o644) << 16
    for name, data in names:
        n = name.encode()
        crc = zlib.crc32(data) if data else 0
        size = len(data)
        body += [local(0x04034B50, 20, 0, 0, 0, 0x21, crc, size, size, len(n), 0), n, data]
        central += [record(0x02014B50, 0x314, 20, 0, 0, 0, 0x21, crc, size, size, len(n), 0, 0, 0, 0, attributes, at), n]
        at += 30 + len(n) + size
    directory = b"".join(central)
    count = len(names)
    tail = b""
    if count >= 0xFFFF:
        # zip64: the real count in its own end record, found through a locator.
        tail += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 0x32D, 45, 0, 0, count, count, len(directory), at)
        tail += struct.pack("<IIQI", 0x07064B50, 0, at + len(directory), 1)
    tail += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, min(count, 0xFFFF), min(count, 0xFFFF), len(directory), at, 0)
    with open(out, "wb") as f:
        f.write(b"".join(body) + directory + tail)


def write_zip(out, entries):
    if any(e.get("kind") == "many" for e in entries):
        return write_many_zip(out, entries)
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for e in entries:
            kind = e.get("kind", "file")
            name = e["name"]
            if kind == "many":
                for i in range(e["count"]):
                    info = zipfile.ZipInfo(name % i)
                    info.create_system = 3
                    info.external_attr = (stat.S_IFREG | 0o644) << 16
                    z.writestr(info, b"", zipfile.ZIP_STORED)
                continue
            info = zipfile.ZipInfo(name + ("/" if kind == "dir" and not name.endswith("/") else ""))
            info.create_system = e.get("made_by", 3)  # Unix, so the mode bits count
            if "unicode_name" in e:
                info.extra = unicode_path(info.filename.encode(), e["unicode_name"])
            info.compress_type = COMPRESS.get(e.get("compress"), zipfile.ZIP_DEFLATED)
            if kind == "dir":
                info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
                z.writestr(info, b"")
            elif kind == "link":
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
                z.writestr(info, e["target"].encode())
            elif kind == "fifo":
                info.external_attr = (stat.S_IFIFO | 0o644) << 16
                z.writestr(info, b"")
            elif kind == "chardev":
                info.external_attr = (stat.S_IFCHR | 0o644) << 16
                z.writestr(info, b"")
            else:
                info.external_attr = (stat.S_IFREG | e.get("mode", 0o644)) << 16
                z.writestr(info, content(e))
    with open(out, "wb") as f:
        f.write(patch_zip(buf.getvalue(), entries))


def write_tar(out, entries):
    with tarfile.open(out, "w:xz" if out.endswith(".xz") else "w") as t:
        for e in entries:
            kind = e.get("kind", "file")
            if kind == "many":
                for i in range(e["count"]):
                    t.addfile(tarfile.TarInfo(e["name"] % i), io.BytesIO(b""))
                continue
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
            elif kind == "chardev":
                info.type, info.devmajor, info.devminor = tarfile.CHRTYPE, 1, 3
            else:
                data = content(e)
                info.size = len(data)
            t.addfile(info, io.BytesIO(data) if data is not None else None)


def main():
    out, spec = sys.argv[1], json.loads(sys.argv[2])
    (write_zip if out.endswith(".zip") else write_tar)(out, spec)


if __name__ == "__main__":
    main()
