// SPDX-License-Identifier: GPL-3.0-or-later
// The custom-scripts page: the user's scripts in the order they were added,
// each with its switch and a remove button, and the button that adds one
// through the New Script form.
#pragma once

#include "maintenance/scriptsui/ScriptsUiState.hpp"
#include "platform/Task.hpp"
#include "ui/Bin.hpp"

#include <gtkmm/box.h>

namespace torvia {

namespace ui {
class AnimatedBox;
}

class ScriptsUi : public ui::Bin {
public:
    ScriptsUi();
    ~ScriptsUi() override;

    // Pushes the page on the window's frame; completes when it was left.
    static Task<void> open();

    ScriptsUiState& state() { return state_; }
    // Recreates the content from the state.
    void rebuild();

    static constexpr const char* hint =
        "Add your first script by pressing the '+' button.\nThese scripts are ran when you change your global theme.";

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;
    // The page never holds the window at the size its area was given: a
    // smaller window sizes the area again, and until then it keeps its own.
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;

private:
    void resize(bool animate);
    void redrawSoon();
    Gtk::Widget* row(size_t index);

    ui::AnimatedBox* area_ = nullptr;
    Gtk::Box* content_ = nullptr;
    int widthClass_ = -1; // 0 below very wide, 1 very wide
    int width_ = 0, height_ = 0;
    ScriptsUiState state_;
};

} // namespace torvia
