// SPDX-License-Identifier: GPL-3.0-or-later
// A one-line text field with a floating label on a rounded "altbg" box: the
// box grows from 40 to 65 pixels once there is text, over the standard
// duration.
#pragma once

#include "ui/Animator.hpp"
#include "ui/Bin.hpp"

#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace torvia {

namespace ui {
class AnimatedBox;
}

class NewTextField : public ui::Bin {
public:
    // controller: the owner's text holder; without one the field keeps its
    // own for as long as it lives.
    explicit NewTextField(std::string label, std::function<void(const std::string&)> onChanged = {},
                          Glib::RefPtr<Gtk::EntryBuffer> controller = {});
    ~NewTextField() override;

    Gtk::Entry* entry() const { return entry_; }
    std::string text() const { return buffer_->get_text(); }
    bool isEmpty() const { return isEmpty_; }
    bool hovered() const { return hovered_; }
    // The box's height as it is meant to be now (40 or 65).
    double boxHeight() const;
    double labelTop() const;
    ui::AnimatedBox* box() const { return box_; }

    // Redraws from the text and the flags.
    void redraw();

private:
    std::string label_;
    std::function<void(const std::string&)> onChanged_;
    Glib::RefPtr<Gtk::EntryBuffer> buffer_;
    bool isEmpty_ = true;
    bool hovered_ = false;
    ui::AnimatedBox* box_ = nullptr;
    Gtk::Label* labelText_ = nullptr;
    Gtk::Entry* entry_ = nullptr;
    ui::Animator labelMove_{*this};
    double labelTop_ = 0;
    sigc::connection textConn_;
};

} // namespace torvia
