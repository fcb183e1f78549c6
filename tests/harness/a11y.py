#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives a running program through the accessibility bus, as a user would,
# for end-to-end tests. Run with /usr/bin/python3 (it has python3-pyatspi)
# inside in-xvfb.sh or in-shell-session.sh.
#
#   a11y.py --app APP [--timeout S] COMMAND ...
#     wait-for NAME [ROLE]     wait until a shown control NAME (of ROLE) exists
#     wait-gone NAME [ROLE]    wait until no shown control NAME (of ROLE) exists
#     click NAME [ROLE]        press the first such control with the pointer: a
#                              real pointer click (pointer.py's server) at the
#                              centre of the control as it lies on the screen;
#                              --button 3 presses the right button. With
#                              --action ACTION it runs the control's accessible
#                              action of that name instead
#     set-text NAME TEXT       replace the text of an editable control
#     get-text NAME [ROLE]     print the control's text (or its name when it has none)
#     states NAME [ROLE]       print the control's states, one a line
#     dump                     print the tree of the program's windows
#     apps                     print the names of the programs on the bus
#
# --window TITLE looks only inside the program's windows of that title and
# its dialogs of that name (a message dialog's buttons apart from the main
# window's own).
#
# APP is the accessible name of the program (GTK uses its application name
# or, when it has none, its program name); TORVIA_A11Y_APP gives a default.
# ROLE is an accessible role name such as "push button", "label", "text",
# "toggle button", "switch", "check box", "page tab" (case and "-"/"_"
# do not matter). NAME matches a control's accessible name exactly; with
# --contains it matches a part of it.
# Pointer clicks go to the server of $TORVIA_POINTER_SOCKET (pointer.py
# serve). GTK 4 gives a control's place only inside its window; a window
# the Shell shows maximized lies below the top bar of the screen
# ($TORVIA_SHELL_SCREEN, 1280x800 by default), so that is where its points
# are, and the Shell centres a dialog window (a file dialog) on it; a click
# in another window that is not maximized fails, as its place on the screen
# is not known. GTK 4 gives a control in a popover a place as if the
# popover lay at the control it hangs from, not where the Shell shows it: the
# popover's place on the screen comes from the Shell, through the harness's
# Shell extension (in-shell-session.sh --window-places); without it, or when
# no popup of the program matches the popover, a press in a popover fails.
# Every command first waits (up to --timeout seconds, default 10) for the
# program and the control to appear. Exit status: 0 done, 1 not found in
# time or the action failed, 2 bad usage.
import argparse
import json
import os
import re
import sys
import time

# The driver is not under test: warnings of the accessibility library (the
# Shell's own objects come and go) must not abort it when tests run with
# G_DEBUG=fatal-criticals.
os.environ.pop("G_DEBUG", None)

from gi.repository import Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402

GLib.log_set_handler("dbind", GLib.LogLevelFlags.LEVEL_WARNING, lambda *_args: None)

MAX_NODES = 20000


def norm_role(text):
    return text.lower().replace("_", " ").replace("-", " ").strip()


def find_apps(app_name):
    desktop = pyatspi.Registry.getDesktop(0)
    apps = []
    for i in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == app_name:
                apps.append(app)
        except Exception:
            continue
    return apps


def app_names():
    desktop = pyatspi.Registry.getDesktop(0)
    names = []
    for i in range(desktop.childCount):
        try:
            names.append(desktop.getChildAtIndex(i).name)
        except Exception:
            continue
    return names


def visible_state(acc):
    try:
        states = acc.getState()
        return states.contains(pyatspi.STATE_VISIBLE) or states.contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(root):
    """Yields (depth, accessible, shown) for the whole tree under root; shown
    means the control and every control above it are visible (GTK 4 marks
    only windows as showing)."""
    stack = [(0, root, True)]
    seen = 0
    while stack and seen < MAX_NODES:
        depth, acc, above_shown = stack.pop()
        seen += 1
        shown = above_shown and (depth == 0 or visible_state(acc))
        yield depth, acc, shown
        try:
            count = acc.childCount
        except Exception:
            continue
        children = []
        for i in range(count):
            try:
                child = acc.getChildAtIndex(i)
            except Exception:
                continue
            if child is not None:
                children.append((depth + 1, child, shown))
        stack.extend(reversed(children))


def matches(acc, name, role, contains):
    try:
        acc_name = acc.name or ""
        if contains:
            if name not in acc_name:
                return False
        elif acc_name != name:
            return False
        return role is None or norm_role(acc.getRoleName()) == norm_role(role)
    except Exception:
        return False


def windows_of(app, title):
    """The app itself, or only its windows named title and the dialogs of
    that name inside its windows (message dialogs live in the window)."""
    if title is None:
        return [app]
    found = []
    try:
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child is not None and child.name == title:
                found.append(child)
    except Exception:
        pass
    for depth, acc, shown in walk(app):
        try:
            if depth > 1 and shown and acc.name == title and norm_role(acc.getRoleName()) == "dialog":
                found.append(acc)
        except Exception:
            continue
    return found


def find_controls(app_name, name, role, contains, shown_only=True, window=None):
    found = []
    for app in find_apps(app_name):
        for root in windows_of(app, window):
            for _depth, acc, shown in walk(root):
                if matches(acc, name, role, contains) and (shown or not shown_only):
                    found.append(acc)
    return found


def wait_until(predicate, timeout):
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.1)


def describe(name, role):
    return repr(name) + ("" if role is None else " (" + role + ")")


def not_found(args, what):
    print("a11y: %s not found within %gs in %r" % (what, args.timeout, args.app), file=sys.stderr)
    apps = find_apps(args.app)
    if not apps:
        print("a11y: programs on the accessibility bus: %s" % ", ".join(map(repr, app_names())),
              file=sys.stderr)
    else:
        print("a11y: the program's tree:", file=sys.stderr)
        dump(apps, sys.stderr)
    return 1


def dump(apps, out):
    for app in apps:
        for depth, acc, shown in walk(app):
            try:
                role = acc.getRoleName()
                name = acc.name or ""
            except Exception:
                continue
            mark = "" if shown else "  [hidden]"
            print("%s%s %r%s" % ("  " * depth, role, name, mark), file=out)


def first_control(args, name, role):
    found = wait_until(lambda: find_controls(args.app, name, role, args.contains, window=args.window), args.timeout)
    return found[0] if found else None


def text_of(acc):
    try:
        text = acc.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return acc.name or ""


def cmd_wait_for(args):
    if first_control(args, args.name, args.role) is None:
        return not_found(args, describe(args.name, args.role))
    return 0


def cmd_wait_gone(args):
    gone = wait_until(lambda: not find_controls(args.app, args.name, args.role, args.contains, window=args.window),
                      args.timeout)
    if not gone:
        print("a11y: %s still there after %gs" % (describe(args.name, args.role), args.timeout),
              file=sys.stderr)
        return 1
    return 0


def action_names(acc):
    try:
        action = acc.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except Exception:
        return []


def cmd_click(args):
    # A composite control (a menu button and the button inside it) can show
    # one name twice; the one to click is the one that has an action. A page
    # that is being rebuilt can still show the control it is replacing, whose
    # actions are gone: wait for one that has them.
    def usable(acc):
        names = action_names(acc)
        return args.action in names if args.action else bool(names)

    def clickable():
        return [a for a in find_controls(args.app, args.name, args.role, args.contains, window=args.window) if usable(a)]

    found = wait_until(clickable, args.timeout)
    if not found:
        seen = find_controls(args.app, args.name, args.role, args.contains, window=args.window)
        if not seen:
            return not_found(args, describe(args.name, args.role))
        wanted = "action %r" % args.action if args.action else "actions"
        print("a11y: %s has no %s (it has %s)" % (describe(args.name, args.role), wanted,
                                                 ", ".join(map(repr, action_names(seen[0]))) or "none"),
              file=sys.stderr)
        return 1
    acc = found[0]
    if not args.action and not args.first_action:
        return pointer_click(args, acc, clickable)
    names = action_names(acc)
    if not acc.queryAction().doAction(names.index(args.action) if args.action else 0):
        print("a11y: %s did not run its action" % describe(args.name, args.role), file=sys.stderr)
        return 1
    return 0


def window_of(acc):
    """The top-level window (a child of the application) that holds acc."""
    chain = []
    node = acc
    while node is not None and len(chain) < 200:
        chain.append(node)
        try:
            node = node.parent
        except Exception:
            return None
        try:
            if node is not None and norm_role(node.getRoleName()) == "application":
                return chain[-1]
        except Exception:
            return None
    return None


def screen_size():
    w, h = os.environ.get("TORVIA_SHELL_SCREEN", "1280x800").split("x")
    return int(w), int(h)


def maximized(window, screen):
    try:
        _x, _y, w, h = window.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    except Exception:
        return False
    return w == screen[0] and h <= screen[1]


def window_place(window):
    """The screen point of the window's 0,0, or a reason why it is not
    known. A maximized window lies below the top bar, across the screen. The
    Shell centres a modal window of its own (a file dialog) on the window it
    belongs to: the program's maximized window."""
    sw, sh = screen_size()
    try:
        _x, _y, ww, wh = window.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    except Exception as e:
        return None, "no extents of its window (%s)" % e
    if maximized(window, (sw, sh)):
        return (0, sh - wh), None
    try:
        app = window.parent
        parents = [app.getChildAtIndex(i) for i in range(app.childCount)]
    except Exception:
        parents = []
    parents = [p for p in parents if p is not None and maximized(p, (sw, sh))]
    try:
        modal = window.getState().contains(pyatspi.STATE_MODAL)
    except Exception:
        modal = False
    if not modal or len(parents) != 1:
        return None, "its window %r (%d x %d) is not maximized on the %d x %d screen" % (
            window.name, ww, wh, sw, sh)
    _px, _py, pw, ph = parents[0].queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return ((pw - ww) // 2, (sh - ph) + (ph - wh) // 2), None


def screen_point(acc):
    """The centre of acc on the screen, or a reason why it is not known."""
    popover = popover_of(acc)
    if popover is not None:
        return popover_point(acc, popover)
    window = window_of(acc)
    if window is None:
        return None, "its window is not found"
    try:
        x, y, w, h = acc.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        _wx, _wy, ww, wh = window.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    except Exception as e:
        return None, "no extents (%s)" % e
    if w <= 0 or h <= 0:
        return None, "it has no size (%d x %d)" % (w, h)
    place, why = window_place(window)
    if place is None:
        return None, why
    cx, cy = x + w / 2.0, y + h / 2.0
    if not (0 <= cx < ww and 0 <= cy < wh):
        return None, "its centre %g,%g lies outside its %d x %d window" % (cx, cy, ww, wh)
    return (place[0] + cx, place[1] + cy), None


def is_active(window):
    try:
        return window.getState().contains(pyatspi.STATE_ACTIVE)
    except Exception:
        return False


def gone(acc):
    """Whether acc is no longer a shown control (a rebuild replaced it)."""
    try:
        states = acc.getState()
        return states.contains(pyatspi.STATE_DEFUNCT) or not visible_state(acc)
    except Exception:
        return True


def settled(acc, find):
    """acc (or, once a rebuild of its page has replaced it, the control
    find() gives then) and its screen point once it has settled: its window
    is the active one (mapped, taking input), and looks 150 ms apart find it
    in place at the same point for half a second (a page that has just been
    pushed or rebuilt can still move). Waits at most 8 seconds, then takes
    the last look; a popup still opening gets 12 seconds more (a Shell that
    has just started, on a busy machine, can take seconds to end its
    opening)."""
    deadline = time.monotonic() + 8
    last, since = None, time.monotonic()
    while True:
        if acc is None or gone(acc):
            found = find()
            acc = found[0] if found else None
            last = None
        look = screen_point(acc) if acc is not None else None
        now = time.monotonic()
        if look != last:
            last, since = look, now
        elif look is not None and look[0] is not None and now - since >= 0.5 and is_active(window_of(acc)):
            return acc, look
        opening = look is not None and look[1] == "its popup is still opening"
        if now >= deadline + (12 if opening else 0):
            return acc, (look if look else (None, "it is gone"))
        time.sleep(0.15)


# GTK names a control that has no name of its own after its type; gtkmm's
# own types put "gtkmm__" before it.
POPOVER_TYPE = re.compile(r"(^|__)GtkPopover(Menu)?$")
# The kinds of window the Shell gives a Wayland popup.
POPUP_TYPES = ("DROPDOWN_MENU", "POPUP_MENU", "COMBO", "MENU")


def popover_of(acc):
    """The popover acc lies in (the nearest one, for a popover opened from a
    control in another), or None."""
    try:
        node = acc.parent
        for _ in range(200):
            if node is None or norm_role(node.getRoleName()) in ("application", "frame"):
                return None
            if POPOVER_TYPE.search(node.name or "") or (norm_role(node.getRoleName()) == "dialog" and not node.name):
                return node  # an untitled dialog: a message dialog drawn in the window has its title
            node = node.parent
    except Exception:
        return None
    return None


def shell_windows():
    """The Shell's windows as the harness's Shell extension tells them (see
    window-places@torvia.test), or the reason they are not known."""
    try:
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = bus.call_sync("org.gnome.Shell", "/io/github/torvia/WindowPlaces", "io.github.torvia.WindowPlaces",
                              "Windows", None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
        return json.loads(reply.unpack()[0]), None
    except Exception as e:
        return None, ("the Shell does not tell where its popups lie (%s); the session needs "
                      "in-shell-session.sh --window-places" % str(e).strip())


def app_pid(acc):
    node = acc
    for _ in range(200):
        if node is None:
            return None
        try:
            if norm_role(node.getRoleName()) == "application":
                return node.get_process_id()
            node = node.parent
        except Exception:
            return None
    return None


def popover_point(acc, popover):
    """The centre of acc, a control in popover, on the screen, or a reason
    why it is not known. GTK gives the popover the size of its popup's
    surface, at the place of the control it hangs from, and the controls in
    it where they lie in it; the Shell tells where the popup's surface lies
    on the screen: the program's one popup of the popover's size, shown in
    full (the Shell fades and scales a popup in as it opens)."""
    try:
        x, y, w, h = acc.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        px, py, pw, ph = popover.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    except Exception as e:
        return None, "no extents (%s)" % e
    if w <= 0 or h <= 0:
        return None, "it has no size (%d x %d)" % (w, h)
    cx, cy = x + w / 2.0 - px, y + h / 2.0 - py
    if not (0 <= cx < pw and 0 <= cy < ph):
        return None, "its centre %g,%g lies outside its %d x %d popover" % (cx, cy, pw, ph)
    # A list that scrolls in the popover shows only what lies in its view.
    node = acc.parent
    while node is not None and node != popover:
        try:
            if norm_role(node.getRoleName()) in ("scroll pane", "viewport"):
                vx, vy, vw, vh = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
                if not (vx <= x + w / 2.0 < vx + vw and vy <= y + h / 2.0 < vy + vh):
                    return None, "its centre lies outside the %d x %d view of its list in the popover" % (vw, vh)
            node = node.parent
        except Exception:
            break
    windows, why = shell_windows()
    if windows is None:
        return None, why
    pid = app_pid(acc)
    popups = [win for win in windows if win.get("pid") == pid and win.get("type") in POPUP_TYPES]
    fits = [win for win in popups if win["buffer"][2:] == [pw, ph]]
    if len(fits) != 1:
        return None, "%d of the program's popups on the screen have its popover's size %d x %d (its popups: %s)" % (
            len(fits), pw, ph, ", ".join("%d x %d at %d,%d" % (b[2], b[3], b[0], b[1])
                                         for b in (win["buffer"] for win in popups)) or "none")
    popup = fits[0]
    if not popup.get("settled"):
        return None, "its popup is still opening"
    return (popup["buffer"][0] + cx, popup["buffer"][1] + cy), None


def pointer_click(args, acc, find):
    import pointer  # the harness's pointer client, beside this file

    acc, (point, why) = settled(acc, find)
    if acc is None:
        return not_found(args, describe(args.name, args.role))
    if point is None:
        print("a11y: cannot press %s with the pointer: %s" % (describe(args.name, args.role), why),
              file=sys.stderr)
        return 1
    where = " in a popover" if popover_of(acc) is not None else ""
    print("a11y: pressing %s%s at %g,%g on the screen" % (describe(args.name, args.role), where, point[0], point[1]),
          file=sys.stderr)
    error = pointer.request(os.environ.get("TORVIA_POINTER_SOCKET"),
                            "click %g %g %d" % (point[0], point[1], args.button))
    if error:
        print("a11y: cannot press %s: %s" % (describe(args.name, args.role), error), file=sys.stderr)
        return 1
    return 0


def cmd_set_text(args):
    acc = first_control(args, args.name, None)
    if acc is None:
        return not_found(args, describe(args.name, None))
    try:
        editable = acc.queryEditableText()
    except NotImplementedError:
        print("a11y: %r is not editable" % args.name, file=sys.stderr)
        return 1
    if not editable.setTextContents(args.text):
        print("a11y: %r refused the text" % args.name, file=sys.stderr)
        return 1
    return 0


def cmd_get_text(args):
    acc = first_control(args, args.name, args.role)
    if acc is None:
        return not_found(args, describe(args.name, args.role))
    print(text_of(acc))
    return 0


def cmd_states(args):
    acc = first_control(args, args.name, args.role)
    if acc is None:
        return not_found(args, describe(args.name, args.role))
    for state in sorted(pyatspi.stateToString(s) for s in acc.getState().getStates()):
        print(state)
    return 0


def cmd_dump(args):
    apps = wait_until(lambda: find_apps(args.app), args.timeout)
    if not apps:
        return not_found(args, "the program")
    dump(apps, sys.stdout)
    return 0


def cmd_apps(_args):
    for name in app_names():
        print(name)
    return 0


def main():
    parser = argparse.ArgumentParser(prog="a11y.py")
    parser.add_argument("--app", default=os.environ.get("TORVIA_A11Y_APP"))
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--contains", action="store_true",
                        help="NAME matches a part of the accessible name")
    parser.add_argument("--window", default=None,
                        help="look only inside the program's windows of this title")
    sub = parser.add_subparsers(dest="command", required=True)
    for command in ("wait-for", "wait-gone", "click", "get-text", "states"):
        p = sub.add_parser(command)
        p.add_argument("name")
        p.add_argument("role", nargs="?")
        if command == "click":
            p.add_argument("--action", help="run the accessible action of this name instead of a pointer click")
            p.add_argument("--first-action", action="store_true",
                           help="run the control's first accessible action instead of a pointer click (for a "
                                "window that no Shell places, whose place on the screen is not known)")
            p.add_argument("--button", type=int, default=1, choices=(1, 2, 3),
                           help="the pointer button (1 left, 3 right)")
    p = sub.add_parser("set-text")
    p.add_argument("name")
    p.add_argument("text")
    sub.add_parser("dump")
    sub.add_parser("apps")
    args = parser.parse_args()
    if args.command != "apps" and not args.app:
        parser.error("--app (or TORVIA_A11Y_APP) is needed")
    handlers = {
        "wait-for": cmd_wait_for, "wait-gone": cmd_wait_gone, "click": cmd_click,
        "set-text": cmd_set_text, "get-text": cmd_get_text, "states": cmd_states,
        "dump": cmd_dump, "apps": cmd_apps,
    }
    return handlers[args.command](args)


if __name__ == "__main__":
    try:
        status = main()
        sys.stdout.flush()
    except BrokenPipeError:
        # The reader stopped early (grep -q): not a failure of the command.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        status = 0
    sys.exit(status)
