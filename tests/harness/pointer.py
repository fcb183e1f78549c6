#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A real pointer for end-to-end tests in the headless GNOME Shell
# (in-shell-session.sh): the Shell's remote-desktop pointer
# (org.gnome.Mutter.RemoteDesktop), held by one server for the whole road.
#
#   pointer.py serve SOCKET      hold a remote-desktop session and take
#                                requests on the Unix socket SOCKET; prints
#                                "ready" once the pointer is on the screen
#   pointer.py click X Y [BUTTON] [--socket SOCKET]
#                                move the pointer to the screen point X,Y and
#                                press and release BUTTON there (1 left, the
#                                default; 3 right)
#
# The Shell gives a session's pointer to the programs only while the session
# lives, and a pointer that comes and goes per click loses the first motion
# a program sees; so one server keeps the session open and the clients (the
# accessibility driver) ask it to click. The session is tied to the bus
# connection that made it, so only the server can move its pointer.
# Moves are relative (an absolute move needs a screencast stream): the
# pointer is first pushed into the screen's bottom-left corner (the
# top-left one is the Shell's hot corner), then moved by the point's offset
# from there. SOCKET defaults to $TORVIA_POINTER_SOCKET.
import os
import socket
import sys
import time

os.environ.pop("G_DEBUG", None)

from gi.repository import Gio, GLib  # noqa: E402

DEST = "org.gnome.Mutter.RemoteDesktop"
SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}  # BTN_LEFT, BTN_MIDDLE, BTN_RIGHT
FAR = 100000.0
# Longer than GTK's double-click time (400 ms).
DOUBLE_CLICK = 0.5


def screen_size():
    text = os.environ.get("TORVIA_SHELL_SCREEN", "1280x800")
    w, h = text.split("x")
    return int(w), int(h)


class Pointer:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.path = self.call("/org/gnome/Mutter/RemoteDesktop", DEST, "CreateSession", None, "(o)").unpack()[0]
        self.call(self.path, SESSION, "Start")
        self.width, self.height = screen_size()
        self.last_click = 0.0
        # The first motion brings the pointer device up; the programs see
        # the seat's pointer from then on.
        self.home()

    def call(self, path, iface, method, args=None, rtype=None):
        return self.bus.call_sync(DEST, path, iface, method, args,
                                  GLib.VariantType(rtype) if rtype else None,
                                  Gio.DBusCallFlags.NONE, 5000, None)

    def relative(self, dx, dy):
        self.call(self.path, SESSION, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (dx, dy)))

    def home(self):
        self.relative(-FAR, FAR)

    def move(self, x, y):
        self.home()
        self.relative(float(x), float(y) - (self.height - 1))

    def button(self, code, pressed):
        self.call(self.path, SESSION, "NotifyPointerButton", GLib.Variant("(ib)", (code, pressed)))

    def overview_active(self):
        reply = self.bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                                   GLib.Variant("(ss)", ("org.gnome.Shell", "OverviewActive")),
                                   GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def leave_overview(self):
        """The Shell can open its overview again when its start-up animation
        runs late (a loaded machine); a press would land on the overview,
        not on the window: it is left first, as a user would."""
        deadline = time.monotonic() + 20
        while self.overview_active() and time.monotonic() < deadline:
            self.bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set",
                               GLib.Variant("(ssv)", ("org.gnome.Shell", "OverviewActive", GLib.Variant("b", False))),
                               None, Gio.DBusCallFlags.NONE, 5000, None)
            time.sleep(0.1)

    def click(self, x, y, button=1):
        self.leave_overview()
        # Two clicks closer than a double-click's time would be one double
        # click to a program: the next one waits.
        wait = self.last_click + DOUBLE_CLICK - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        self.move(x, y)
        # The program sees the motion (and the pointer entering its window)
        # before the press, as with a hand on a mouse.
        time.sleep(0.1)
        self.button(BUTTONS[button], True)
        time.sleep(0.05)
        self.button(BUTTONS[button], False)
        self.last_click = time.monotonic()


def serve(path):
    pointer = Pointer()
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(4)
    print("ready", flush=True)
    while True:
        conn, _ = server.accept()
        with conn:
            try:
                words = conn.makefile("r").readline().split()
                if len(words) in (3, 4) and words[0] == "click":
                    pointer.click(float(words[1]), float(words[2]), int(words[3]) if len(words) == 4 else 1)
                    conn.sendall(b"ok\n")
                else:
                    conn.sendall(b"error bad request\n")
            except Exception as e:  # a failed call answers the client, the server stays
                conn.sendall(("error %s\n" % e).replace("\n", " ").encode() + b"\n")


def request(path, line):
    """Sends one request to the server; returns None when it is done, or
    the reason it is not."""
    if not path:
        return "no pointer server (TORVIA_POINTER_SOCKET is not set)"
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as conn:
            conn.settimeout(20)
            conn.connect(path)
            conn.sendall((line + "\n").encode())
            answer = conn.makefile("r").readline().strip()
    except OSError as e:
        return "the pointer server at %s: %s" % (path, e)
    return None if answer == "ok" else "the pointer server: " + answer


def main(argv):
    sock = os.environ.get("TORVIA_POINTER_SOCKET")
    if "--socket" in argv:
        i = argv.index("--socket")
        sock = argv[i + 1]
        del argv[i:i + 2]
    if len(argv) == 2 and argv[0] == "serve":
        serve(argv[1])
        return 0
    if len(argv) in (3, 4) and argv[0] == "click":
        error = request(sock, " ".join(["click"] + argv[1:]))
        if error:
            print("pointer: " + error, file=sys.stderr)
            return 1
        return 0
    print("usage: pointer.py serve SOCKET | click X Y [BUTTON]", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
