// The few drawing helpers the start-up pages share: palette colours, the
// pages' CSS classes (regenerated from the palette at every rebuild), text,
// buttons and the "Info" dialog.
#pragma once

#include "core/Color.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>

namespace torvia::pages {

// The palette colour of key (a fixed dark palette stands in for missing keys).
Color color(const std::string& key);
std::string css(Color c, double opacity = 1);

// Installs (or replaces) the pages' style sheet built from the current palette.
void refreshStyles();

struct TextStyle {
    double size = 13;
    int weight = 300;
    double opacity = 1;
    std::string color = "fg";
    std::optional<double> letterSpacing;
    bool center = false;
    int maxWidthChars = -1; // wraps when set
};
Gtk::Label* text(const std::string& s, const TextStyle& st = {});

// A push button drawn on the palette; lightenFactor raises the face's lightness.
Gtk::Button* button(const std::string& label, std::function<void()> onTap, double lightenFactor = 1.6);

// A message dialog ("Info" unless given) over the window of context with one button at the right.
// The button runs onButton, which closes the dialog when it returns true.
Gtk::Window* showInfo(Gtk::Widget& context, const std::string& message, const std::string& buttonLabel,
                      std::function<void(Gtk::Window&)> onButton, const std::string& name,
                      const std::string& title = "Info");

} // namespace torvia::pages
