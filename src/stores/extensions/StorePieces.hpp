// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces the extension and wallpaper pages share: the version badge,
// the width their content takes, and a rounded frame.
#pragma once

#include <gtkmm/widget.h>

#include <string>

namespace torvia {

class StorePieces {
public:
    // text on "fg" at fgAlpha, corner radius 7, inner margin pad.
    static Gtk::Widget* badge(const std::string& text, double size, double pad, double fgAlpha);
    // 900 pixels on a wide page, else the page's width (860 before it has one).
    static double contentWidth(const Gtk::Widget& page);
    // The height of the window w is in, 800 before it has one.
    static int windowHeight(const Gtk::Widget& w);
    // child clipped to corners of radius, centred.
    static Gtk::Widget* rounded(Gtk::Widget* child, double radius);
};

} // namespace torvia
