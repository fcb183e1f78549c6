// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ColourPicker.hpp"

#include "core/Text.hpp"
#include "ui/ColourWheel.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/WidsManager.hpp"

#include <algorithm>
#include <cctype>

namespace torvia {

// alpha_ keeps only the top byte of start. The wheel works in RGB, so every colour this picker
// reports ORs this alpha back in.
ColourPicker::ColourPicker(Color start, int width)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10), alpha_(start & 0xFF000000u) {
    set_name("colour-picker");
    append(*WidsManager::getText("Pick a colour", {.size = 18}));
    wheel_ = Gtk::make_managed<ColourWheel>(start);
    // The wheel stays square and is capped at 360 even when the code box is wider.
    wheel_->set_size_request(std::min(width, 360), std::min(width, 360));
    wheel_->set_halign(Gtk::Align::CENTER);
    append(*wheel_);
    TextBoxOptions o;
    o.hint = "Colour code";
    o.height = 60;
    o.width = width;
    o.onDone = [this](const std::string& text) { enterCode(text); };
    code_ = Gtk::make_managed<GetTextBox>(o);
    code_->set_name("colour-code");
    append(*code_);
    showCode();
    // While the wheel is dragged, only the code box follows. picked_ fires only on the wheel's
    // changed signal, when the drag or key press ends.
    wheel_->signalChanging().connect([this](Color) { showCode(); });
    wheel_->signalChanged().connect([this](Color) {
        showCode();
        picked_.emit(colour());
    });
}

Color ColourPicker::colour() const { return alpha_ | (wheel_->colour() & 0xFFFFFFu); }

void ColourPicker::showCode() {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", unsigned(wheel_->colour() & 0xFFFFFFu));
    // The text is set only when it differs, so an unchanged colour leaves the box's text alone.
    if (code_->text() != buf) code_->tx()->set_text(buf);
}

std::optional<Color> ColourPicker::readCode(const std::string& raw) {
    std::string t = text::trim(raw);
    if (!t.empty() && t[0] == '#') t.erase(0, 1);
    if (t.size() != 3 && t.size() != 6) return std::nullopt;
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // A three-digit code doubles each digit: "#a3f" becomes "aa33ff".
    if (t.size() == 3) t = {t[0], t[0], t[1], t[1], t[2], t[2]};
    // At most six hex digits, so stoul cannot overflow Color. The alpha is forced opaque here;
    // enterCode replaces it with alpha_.
    return 0xFF000000u | Color(std::stoul(t, nullptr, 16));
}

void ColourPicker::enterCode(const std::string& text) {
    auto c = readCode(text);
    if (!c) {
        // Unreadable input puts the wheel's current code back in the box, and nothing is emitted.
        showCode();
        return;
    }
    wheel_->setColour(*c);
    // The wheel's colour can differ from the code by rounding: the code wins.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", unsigned(*c & 0xFFFFFFu));
    code_->tx()->set_text(buf);
    picked_.emit(alpha_ | (*c & 0xFFFFFFu));
}

} // namespace torvia
