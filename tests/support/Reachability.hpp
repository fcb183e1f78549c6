// SPDX-License-Identifier: GPL-3.0-or-later
// What the pointer reaches: every shown, sensitive control of a window (or a
// popover) must lie inside it and be what a click at its centre lands on.
// A control scrolled out of sight in a scrolled window is scrolled into view
// first, as the user would scroll to it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
class Window;
} // namespace Gtk

namespace torvia::test {

// One control the pointer cannot reach.
struct Unreachable {
    std::string page; // what the caller called the page
    int width = 0;    // the window's size when it was checked
    int height = 0;
    std::string control; // the control: its name, text or tooltip, and its type
    std::string problem; // what is wrong: outside the window, or what covers it
};

struct ReachOptions {
    // The page's name in the report.
    std::string page;
    // Only controls inside this widget are checked (all of the root's when
    // empty); the pick still runs on the whole root, so whatever lies over
    // the page (a dialog, a floating button) is found.
    Gtk::Widget* scope = nullptr;
    // Subtrees left out (e.g. the side column slid out of a narrow window).
    std::function<bool(Gtk::Widget&)> skip;
    // Scroll each scrolled window to the controls it hides before checking
    // them (else a hidden control counts as cut off).
    bool scroll = true;
    // Wait until the controls have stopped moving before checking.
    bool waitStill = true;
};

// Whether w is a control the user presses or types into: the styled
// buttons, switches and tabs, the toolkit's buttons, switches, check boxes
// and entries, and any other widget that takes clicks (a tile).
bool isControl(Gtk::Widget& w);

// The shown, mapped, sensitive, targetable controls under scope, in tree
// order (a control's own inner parts are not listed).
std::vector<Gtk::Widget*> shownControls(Gtk::Widget& scope, const std::function<bool(Gtk::Widget&)>& skip = {});

// A short human description of a widget: its name unless it is the type's
// default, its text or tooltip, and its type.
std::string describe(Gtk::Widget* w);

// Checks every control of the page in root (a Gtk::Window or Gtk::Popover
// that is shown and laid out). Scrolled windows are left where the check
// found them.
std::vector<Unreachable> unreachable(Gtk::Widget& root, const ReachOptions& options = {});

// The window sizes every page is checked at: 560, 800, 1100 and 1600
// pixels wide, each 600 and 900 high.
struct WindowSize {
    int width, height;
};
extern const WindowSize everyWindowSize[8];

// Resizes win through everyWindowSize and checks the page (options) after
// each change; after(width, height) runs then (a screenshot).
std::vector<Unreachable> unreachableAtEverySize(Gtk::Window& win, const ReachOptions& options,
                                                const std::function<void(int, int)>& after = {});

// The shown controls of scope that tell assistive technologies no name:
// neither an accessible label, nor a label they are labelled by, nor a
// text of their own.
std::vector<Unreachable> unnamedControls(Gtk::Widget& root, const ReachOptions& options = {});

// The failures one a line, for a test's message.
std::string report(const std::vector<Unreachable>& failures);

// Lets the window of w draw frames until its layout has settled (two frames
// with no widget asking for a new allocation, or the deadline).
void settleLayout(Gtk::Widget& w, unsigned deadlineMs = 3000);

// Resizes a shown window as a window manager does (its X window resized,
// the toolkit told by the server), and waits until it has the new size and
// its layout has settled. False when the window did not take the size or
// its page holds it larger (its minimum size is more than the size asked).
bool resizeWindow(Gtk::Window& win, int width, int height);

// Lets the window draw until no shown control of root has moved for two
// rounds of frames (animations over, rebuilds done); false at the deadline.
bool waitUntilStill(Gtk::Widget& root, unsigned deadlineMs = 5000);

// Whether a shown popover (a native surface of its own) lies inside the
// window it belongs to; problem says by how much it runs over otherwise.
bool popoverInsideWindow(Gtk::Widget& popover, std::string* problem = nullptr);

} // namespace torvia::test
