#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program started on a desktop set up to hurt it (inside
# in-xvfb.sh: its own display, session bus, dconf and home folder):
#   start_with_bombs.py TORVIA BARE A11Y_PY
# - the applied GTK theme is packed: its stylesheets import a gtk.gresource of
#   a few hundred kilobytes that unpacks to far more CSS than a stylesheet may
#   bring in;
# - the wallpaper, the first picture of its album, is a PNG of 30000 x 30000
#   pixels in a file of some 100 KB, beside one ordinary picture.
# The program must reach its Theme tab within START_S seconds of its start
# (on a machine so loaded that the same start on a plain desktop, run first,
# takes more than half of that: within LOADED_FACTOR times the plain start),
# say that it left both pictures out (the sample and the album tile), and
# never hold more than MEMORY_MB of resident memory above a bare gtkmm window
# (BARE, the start-up benchmark's baseline) at its first frame: the peaks
# (VmHWM) of the two are compared, so a large decode that came and went still
# counts. The theme folder is left as it was: nothing unpacked is written
# into it. Every wait is for a condition; the deadlines only end a hung run.
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

START_S = 5.0
LOADED_FACTOR = 2.0
MEMORY_MB = 100.0
DEADLINE_S = 60.0
BOMB_CSS_MB = 64
PIXELS = 30000


def sh(*argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def resource_bomb(theme, work):
    """A packed theme whose one stylesheet resource unpacks to BOMB_CSS_MB MB."""
    rule = b"window { background-color: #123456; color: #fedcba; }\n"
    block = rule * ((1 << 20) // len(rule) + 1)
    with open(os.path.join(work, "big.css"), "wb") as f:
        for _ in range(BOMB_CSS_MB):
            f.write(block)
    with open(os.path.join(work, "bomb.gresource.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<gresources><gresource prefix="/org/bomb">'
                '<file alias="gtk.css" compressed="true">big.css</file></gresource></gresources>\n')
    with open(os.path.join(theme, "index.theme"), "w") as f:
        f.write("[Desktop Entry]\nType=X-GNOME-Metatheme\nName=Bomb\n")
    for part in ("gtk-3.0", "gtk-4.0"):
        folder = os.path.join(theme, part)
        os.makedirs(folder)
        sh("glib-compile-resources", "--sourcedir=" + work, "--target=" + os.path.join(folder, "gtk.gresource"),
           os.path.join(work, "bomb.gresource.xml"))
        for name in ("gtk.css", "gtk-dark.css"):
            with open(os.path.join(folder, name), "w") as f:
                f.write('@import url("resource:///org/bomb/gtk.css");\n')
    size = os.path.getsize(os.path.join(theme, "gtk-3.0", "gtk.gresource"))
    if size > (4 << 20):
        raise RuntimeError("the resource bomb is not small: %d bytes" % size)


def pixel_bomb(path):
    """A PNG of PIXELS x PIXELS pixels, one bit each, all zeros, deflated."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    z = zlib.compressobj(9)
    row = bytes(1 + (PIXELS + 7) // 8)
    data = b"".join(z.compress(row) for _ in range(PIXELS)) + z.flush()
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", PIXELS, PIXELS, 1, 0, 0, 0, 0))
                + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def tree(folder):
    out = []
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            p = os.path.join(root, name)
            out.append((os.path.relpath(p, folder), os.path.getsize(p) if os.path.isfile(p) else -1))
    return sorted(out)


def status_kb(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise RuntimeError("no %s for %d" % (key, pid))


class Output:
    """A process's standard output (and error), read as it comes."""

    def __init__(self, proc):
        self.proc, self.text = proc, ""

    def pump(self, timeout):
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if ready:
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if chunk:
                self.text += chunk.decode("utf-8", "replace")


def bare_peak_kb(bare):
    proc = subprocess.Popen([bare], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = Output(proc)
    try:
        end = time.monotonic() + DEADLINE_S
        while "mark window" not in out.text:
            if time.monotonic() > end or proc.poll() is not None:
                raise RuntimeError("the bare window never drew its first frame: " + out.text)
            out.pump(0.05)
        return status_kb(proc.pid, "VmHWM")
    finally:
        proc.stdin.close()
        proc.wait(timeout=10)


def set_desktop(theme, wallpaper):
    sh("gsettings", "set", "org.gnome.desktop.interface", "gtk-theme", theme)
    for key in ("picture-uri", "picture-uri-dark"):
        sh("gsettings", "set", "org.gnome.desktop.background", key, "file://" + wallpaper)


def start(exe, a11y):
    """Starts the program; returns it, its output and the seconds from its
    start until its Theme tab showed its first row."""
    t0 = time.monotonic()
    proc = subprocess.Popen([exe], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=dict(os.environ, G_DEBUG=""))
    out = Output(proc)
    # The Theme tab's first row, its "Choose Global Theme" selector.
    waiter = subprocess.Popen(["/usr/bin/python3", a11y, "--app", "torvia", "--timeout", str(int(DEADLINE_S)),
                               "wait-for", "Choose Global Theme", "push button"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=dict(os.environ, G_DEBUG=""))
    while waiter.poll() is None:
        out.pump(0.02)
    shown = time.monotonic() - t0
    if waiter.returncode != 0:
        stop(proc)
        raise RuntimeError("the Theme tab never showed; the program printed:\n" + out.text[-3000:])
    return proc, out, shown


def stop(proc):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def main():
    if len(sys.argv) != 4:
        print("usage: start_with_bombs.py TORVIA BARE A11Y_PY", file=sys.stderr)
        return 2
    exe, bare, a11y = (os.path.abspath(a) for a in sys.argv[1:])
    home = os.environ["HOME"]
    # A user who installed the program and accepted its terms.
    os.makedirs(os.path.join(home, "ruo/apps/Torvia"), exist_ok=True)
    open(os.path.join(home, "ruo/apps/Torvia/torviadesk"), "w").close()
    os.makedirs(os.path.join(home, ".RuoData/Torvia"), exist_ok=True)
    with open(os.path.join(home, ".RuoData/Torvia/data.json"), "w") as f:
        f.write('{"DONE":"TRUE"}')
    theme = os.path.join(home, ".themes", "Bomb")
    os.makedirs(theme)
    with tempfile.TemporaryDirectory(dir=home) as work:
        resource_bomb(theme, work)
    album = os.path.join(home, "Pictures", "Album")
    os.makedirs(album)
    bomb = os.path.join(album, "a-bomb.png")
    pixel_bomb(bomb)
    if os.path.getsize(bomb) > (4 << 20):
        raise RuntimeError("the pixel bomb is not small: %d bytes" % os.path.getsize(bomb))
    plain = os.path.join(album, "b-plain.png")
    sh("convert", "-size", "640x360", "xc:#5e81ac", plain)
    before = tree(theme)

    # The same start on a plain desktop first (a real packed theme, an
    # ordinary picture): what this machine takes, at its load now.
    set_desktop("Arc-Dark", plain)
    proc, out, plain_shown = start(exe, a11y)
    plain_kb = status_kb(proc.pid, "VmHWM")
    stop(proc)
    set_desktop("Bomb", bomb)
    bare_kb = bare_peak_kb(bare)
    proc, out, shown = start(exe, a11y)
    try:
        # Both places that show the wallpaper say they left it out.
        end = time.monotonic() + DEADLINE_S
        def refused(prefix):
            return any(l.startswith(prefix) and "%d x %d pixels" % (PIXELS, PIXELS) in l for l in out.text.splitlines())
        while not all(refused(p) for p in ("Wallpaper sample: ", "Album picture: ")):
            if time.monotonic() > end or proc.poll() is not None:
                raise RuntimeError("the program did not say it left the large picture out; it printed:\n"
                                   + out.text[-3000:])
            out.pump(0.05)
        peak_kb = status_kb(proc.pid, "VmHWM")
        now_kb = status_kb(proc.pid, "VmRSS")
    finally:
        stop(proc)
    # A machine so loaded that a plain start nears the bound is given
    # twice the plain start's time instead (the time a bomb once cost was
    # ten times a plain start's).
    bound = max(START_S, plain_shown * LOADED_FACTOR)
    failures = []
    extra = (peak_kb - bare_kb) / 1024.0
    print("plain start (Arc-Dark, an ordinary wallpaper): Theme tab shown after %.2f s, peak resident memory %.1f MB"
          % (plain_shown, plain_kb / 1024.0))
    print("start-up with a %d MB resource bomb as the theme and a %d x %d picture as the wallpaper: Theme tab "
          "shown after %.2f s (bound %.1f s); peak resident memory %.1f MB (now %.1f MB), bare window %.1f MB, "
          "%+.1f MB (bound %+.0f MB)" % (BOMB_CSS_MB, PIXELS, PIXELS, shown, bound, peak_kb / 1024.0,
                                         now_kb / 1024.0, bare_kb / 1024.0, extra, MEMORY_MB))
    if shown > bound:
        failures.append("the Theme tab took %.2f s" % shown)
    if extra > MEMORY_MB:
        failures.append("the program held %.1f MB more than the bare window" % extra)
    after = tree(theme)
    if after != before:
        failures.append("the theme folder changed: %s" % sorted(set(after) ^ set(before)))
    for f in failures:
        print("not ok: " + f)
    if failures:
        print(out.text[-3000:])
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (RuntimeError, subprocess.CalledProcessError, OSError) as e:
        print("start with bombs failed: %s" % e, file=sys.stderr)
        sys.exit(1)
