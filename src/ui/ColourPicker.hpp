// SPDX-License-Identifier: GPL-3.0-or-later
// The colour picker: the heading "Pick a colour", the colour wheel and the
// colour code in an editable box. While the wheel moves the box follows;
// a change ends when the wheel is let go or a code is entered, and only
// then signalPicked fires. The picked colour keeps the alpha of the colour
// the picker started from.
#pragma once

#include "core/Color.hpp"

#include <gtkmm/box.h>
#include <sigc++/signal.h>

#include <optional>
#include <string>

namespace torvia {

class ColourWheel;
class GetTextBox;

class ColourPicker : public Gtk::Box {
public:
    // width: of the code box and the wheel.
    explicit ColourPicker(Color start, int width = 360);

    Color colour() const;
    ColourWheel& wheel() const { return *wheel_; }
    GetTextBox& codeBox() const { return *code_; }
    sigc::signal<void(Color)>& signalPicked() { return picked_; }

    // "#RRGGBB", "RRGGBB", "#RGB" or "RGB", either case, blanks around
    // allowed; nullopt for anything else.
    static std::optional<Color> readCode(const std::string& text);
    // Enters a code as the user does: the colour is picked when it reads.
    void enterCode(const std::string& text);

private:
    void showCode();
    Color alpha_;
    ColourWheel* wheel_ = nullptr;
    GetTextBox* code_ = nullptr;
    sigc::signal<void(Color)> picked_;
};

} // namespace torvia
