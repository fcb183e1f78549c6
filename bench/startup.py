#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up and memory of the real program against a bare gtkmm window, in
# the same run (inside in-xvfb.sh: its own display, session bus, dconf and
# home folder):
#   startup.py BARE PROBE [--quick] [--goals] [--visits-only]
# BARE is bench/bench-bare-window (twenty lines of gtkmm, linked with gtkmm
# only), PROBE bench/startup-probe (the program as its main() starts it).
# Two desktops are timed: one with no pictures, one with a 4K wallpaper in a
# 30-picture album and one theme pack. For each, the program is started as a
# user starts it (installed, terms accepted, the desktop on Arc-Dark) and
# timed from process start to the first frame on which the Theme tab shows
# its theme rows; the bare window from process start to its first frame. The
# two are started in turn (bare, program, bare, program ...); medians of
# several runs; then the median time at which each start-up step became
# visible and each command was echoed.
# Memory: resident memory 3 s after the Theme tab settled (every album tile
# holds its picture), against the bare window 3 s after its first frame,
# then the mappings (libraries, heap, other blocks) that make the difference.
# Memory over time: 25 round trips from the Theme tab to the Icons tab and
# back (the 4K wallpaper set outside the program, without a downscaled
# copy), the resident memory at each return against the first visit.
# Goals: start-up at most 2 times the bare window's; at most 15 MB more than
# the bare window; after 25 round trips at most 15 MB more than at the first
# visit, and flat from the 10th visit on (at most 2 MB more).
# --goals makes a missed goal fail the run (the full benchmark); the quick
# run in every test run only reports, since times on a loaded machine say
# little. A broken measurement (a step never reached, an album of the wrong
# size, a probe that fails) always fails. --visits-only runs the round trips
# alone and fails when the memory keeps rising (a leak) by far more than the
# goal: a test, not a measurement.
import os
import select
import shutil
import statistics
import subprocess
import sys
import time

ALBUM = 30
TRIPS = 25
STEP_TIMEOUT = 60.0
START_FACTOR = 2.0
MEMORY_MB = 15.0
TRIPS_MB = 15.0
FLAT_MB = 2.0
# The test's bound: a leak of the size once seen (10 MB a visit for the
# first visits, 60 MB in all) passes it within 25 visits; a machine's noise
# does not.
LEAK_MB = 30.0


def sh(*argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def prepare_home(home, pictures, copy=True):
    """The desktop of a user who installed the program and accepted its terms;
    with copy false, the wallpaper was set outside the program (no
    downscaled copy)."""
    os.makedirs(os.path.join(home, "ruo/apps/Torvia"), exist_ok=True)
    open(os.path.join(home, "ruo/apps/Torvia/torviadesk"), "w").close()
    os.makedirs(os.path.join(home, ".RuoData/Torvia"), exist_ok=True)
    with open(os.path.join(home, ".RuoData/Torvia/data.json"), "w") as f:
        f.write('{"DONE":"TRUE"}')
    sh("gsettings", "set", "org.gnome.desktop.interface", "gtk-theme", "Arc-Dark")
    album = os.path.join(home, "Pictures", "Album")
    if not pictures:
        # Not the desktop's default wallpaper (a large picture of its own):
        # a wallpaper that is gone.
        sh("gsettings", "set", "org.gnome.desktop.background", "picture-uri", "file://" + home + "/gone.jpg")
        return
    os.makedirs(album, exist_ok=True)
    first = os.path.join(album, "wall-00.jpg")
    if not os.path.exists(first):
        # A 4K photo-like picture (noise over a gradient keeps the JPEG
        # as large as a real photo's).
        sh("convert", "-size", "3840x2160", "gradient:#203040-#d08050", "-attenuate", "0.3",
           "+noise", "Gaussian", "-quality", "90", first)
        for i in range(1, ALBUM):
            shutil.copyfile(first, os.path.join(album, "wall-%02d.jpg" % i))
    sh("gsettings", "set", "org.gnome.desktop.background", "picture-uri", "file://" + first)
    # One theme pack, so the carousel has its pack page.
    pack = os.path.join(home, "KX", "UID6")
    os.makedirs(pack, exist_ok=True)
    with open(os.path.join(pack, "tv.json"), "w") as f:
        f.write('{"theme_name": "Dusk", "description": "A pack of the benchmark", '
                '"color": ["203040", "d08050"]}')
    # The downscaled copy that setting this wallpaper in the program leaves
    # (a tenth of each side, JPEG quality 50), which the wallpaper previews read.
    small = os.path.join(home, ".RuoData/compressed/img.jpg")
    if not copy:
        if os.path.exists(small):
            os.remove(small)
    elif not os.path.exists(small):
        os.makedirs(os.path.dirname(small), exist_ok=True)
        sh("convert", first, "-resize", "384x216!", "-quality", "50", small)


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    raise RuntimeError("no VmRSS for %d" % pid)


def rss_by_mapping(pid):
    """Resident kilobytes of each mapping kind: a library or file by its
    name, [heap], [anon] (large blocks, thread heaps), [stack] ..."""
    out = {}
    name = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 5 and "-" in parts[0] and ":" in parts[3]:
                name = os.path.basename(parts[5]) if len(parts) > 5 else "[anon]"
            elif line.startswith("Rss:") and name is not None:
                out[name] = out.get(name, 0) + int(parts[1])
    return out


def report_memory(bare, torvia, top=8):
    """Where Torvia's extra memory is: the mappings that differ most (medians)."""
    names = set().union(*bare, *torvia)
    diff = {}
    for n in names:
        diff[n] = (statistics.median(t.get(n, 0) for t in torvia) - statistics.median(b.get(n, 0) for b in bare))
    print("  where the memory goes (median difference by mapping):")
    for n, kb in sorted(diff.items(), key=lambda kv: -kv[1])[:top]:
        print("    %+7.1f MB  %s" % (kb / 1024.0, n))


class Run:
    """One start of the probe: each output line with its time since the start."""

    def __init__(self, program):
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=dict(os.environ, G_DEBUG=""))
        self.lines = []  # (seconds, text)
        self.marks = {}  # name -> (seconds, count)
        self.visits = {}  # visit of the Theme tab -> resident kilobytes
        self.mappings = {}  # mapping -> resident kilobytes, when memory was read
        self.buf = b""

    def pump(self, timeout):
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            return True
        chunk = os.read(self.proc.stdout.fileno(), 65536)
        now = time.monotonic() - self.t0
        if not chunk:
            return False
        self.buf += chunk
        while b"\n" in self.buf:
            raw, self.buf = self.buf.split(b"\n", 1)
            text = raw.decode("utf-8", "replace")
            self.lines.append((now, text))
            if text.startswith("mark "):
                parts = text.split()
                self.marks[parts[1]] = (now, int(parts[2]) if len(parts) > 2 else None)
                if parts[1] == "visit" and len(parts) > 3:
                    self.visits[int(parts[2])] = int(parts[3])
        return True

    def wait_for(self, name):
        end = time.monotonic() + STEP_TIMEOUT
        while name not in self.marks:
            if time.monotonic() > end or not self.pump(0.05):
                raise RuntimeError("the probe never reached \"%s\"; it printed:\n%s"
                                   % (name, "\n".join(t for _, t in self.lines[-30:])))
        return self.marks[name][0]

    def trips(self, n):
        """n round trips Theme -> Icons -> Theme; resident MB at each visit."""
        self.proc.stdin.write(b"trips %d\n" % n)
        self.proc.stdin.flush()
        end = time.monotonic() + STEP_TIMEOUT * 4
        while len(self.visits) < n + 1:
            if "no-tab-button" in self.marks:
                raise RuntimeError("the probe found no tab button")
            if time.monotonic() > end or not self.pump(0.05):
                raise RuntimeError("the round trips stopped after %d visits; the probe printed:\n%s"
                                   % (len(self.visits), "\n".join(t for _, t in self.lines[-30:])))
        return [self.visits[i] / 1024.0 for i in range(n + 1)]

    def hold(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump(max(0.0, end - time.monotonic()))

    def stop(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def one(program, bare, memory):
    r = Run(program)
    try:
        r.wait_for("window" if bare else "theme-rows")
        if not bare:
            r.wait_for("album")
        mb = None
        if memory:
            r.hold(3.0)
            mb = rss_mb(r.proc.pid)
            r.mappings = rss_by_mapping(r.proc.pid)
        return r, mb
    finally:
        r.stop()


STEPS = ["window", "splash", "main-window", "theme-rows", "album"]


def report_steps(runs):
    """Median time of each step and of each echoed command, over the runs."""
    print("  where the time goes (median over %d runs, seconds from process start):" % len(runs))
    for step in STEPS:
        times = [r.marks[step][0] for r in runs if step in r.marks]
        if times:
            print("    %6.3f  %s" % (statistics.median(times), step))
    # Commands in the order of the last run; the n-th echo of a command text
    # is matched with the n-th echo of the same text in the other runs.
    def echoes(run):
        seen, out = {}, []
        for t, text in run.lines:
            if text.startswith("$ "):
                k = (text, seen.get(text, 0))
                seen[text] = k[1] + 1
                out.append((k, t))
        return out
    per_run = [dict(echoes(r)) for r in runs]
    for key, _ in echoes(runs[-1]):
        times = [p[key] for p in per_run if key in p]
        print("    %6.3f  %s" % (statistics.median(times), key[0]))


def round_trips(probe, home, bound=None):
    """The Theme tab visited again and again: resident memory at each visit.
    The wallpaper was set outside the program: each visit decodes the 4K
    picture itself for the sample."""
    prepare_home(home, True, copy=False)
    r = Run(probe)
    try:
        r.wait_for("album")
        return r.trips(TRIPS)
    finally:
        r.stop()


def report_trips(mb):
    first, tenth, last = mb[0], mb[min(10, len(mb) - 1)], mb[-1]
    print("resident memory over %d Theme <-> Icons round trips (4K wallpaper without a copy, one pack): "
          "first visit %.1f MB, "
          "10th %.1f MB, %dth %.1f MB; %+.1f MB over the first visit (goal <= %.0f), %+.1f MB from the 10th on "
          "(goal <= %.0f, flat)" % (len(mb) - 1, first, tenth, len(mb) - 1, last, last - first, TRIPS_MB,
                                   last - tenth, FLAT_MB))
    print("  by visit: " + " ".join("%.0f" % m for m in mb))
    missed = []
    if last - first > TRIPS_MB:
        missed.append("memory over round trips")
    if last - tenth > FLAT_MB:
        missed.append("memory flat after 10 visits")
    return missed


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    quick = "--quick" in sys.argv
    goals = "--goals" in sys.argv
    if len(args) != 2:
        print("usage: startup.py BARE PROBE [--quick] [--goals] [--visits-only]", file=sys.stderr)
        return 2
    bare, probe = os.path.abspath(args[0]), os.path.abspath(args[1])
    home = os.environ["HOME"]
    if "--visits-only" in sys.argv:
        mb = round_trips(probe, home)
        report_trips(mb)
        rise = mb[-1] - mb[0]
        if rise > LEAK_MB:
            print("the Theme tab's memory rose by %.1f MB from the first to the %dth visit (bound %.0f MB): a leak"
                  % (rise, len(mb) - 1, LEAK_MB))
            return 1
        return 0
    runs = 1 if quick else int(os.environ.get("TORVIA_BENCH_RUNS", "5"))
    missed = []
    for pictures in (False, True):
        prepare_home(home, pictures)
        label = "a 4K wallpaper, a %d-picture album and one pack" % ALBUM if pictures else "no pictures"
        one(bare, True, False)      # warm-up: libraries and caches
        one(probe, False, False)
        bare_ms, torvia_ms, bare_mb, torvia_mb, torvia_runs, bare_maps = [], [], [], [], [], []
        for _ in range(runs):
            r, mb = one(bare, True, pictures)
            bare_ms.append(r.marks["window"][0] * 1000)
            bare_mb.append(mb)
            if pictures:
                bare_maps.append(r.mappings)
            r, mb = one(probe, False, pictures)
            torvia_ms.append(r.marks["theme-rows"][0] * 1000)
            torvia_mb.append(mb)
            torvia_runs.append(r)
            tiles = r.marks["album"][1]
            if tiles != (ALBUM if pictures else 0):
                raise RuntimeError("the album shows %s tiles, not %d" % (tiles, ALBUM if pictures else 0))
        b, t = statistics.median(bare_ms), statistics.median(torvia_ms)
        print("start-up with %s: bare window's first frame %.0f ms, Torvia to its Theme tab rows %.0f ms, "
              "ratio %.2f (goal <= %.0f)" % (label, b, t, t / b, START_FACTOR))
        if t / b > START_FACTOR:
            missed.append("start-up with %s" % label)
        report_steps(torvia_runs)
        if pictures:
            mb_b, mb_t = statistics.median(bare_mb), statistics.median(torvia_mb)
            print("resident memory 3 s after the Theme tab was ready, with %s: bare window %.1f MB, Torvia %.1f MB, "
                  "difference %.1f MB (goal <= %.0f)" % (label, mb_b, mb_t, mb_t - mb_b, MEMORY_MB))
            report_memory(bare_maps, [r.mappings for r in torvia_runs])
            if mb_t - mb_b > MEMORY_MB:
                missed.append("memory")
    if not quick:
        missed += report_trips(round_trips(probe, home))
    print("goals met" if not missed else "goals missed: " + ", ".join(missed))
    return 1 if missed and goals else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (RuntimeError, subprocess.CalledProcessError, OSError) as e:
        print("start-up benchmark failed: %s" % e, file=sys.stderr)
        sys.exit(1)
