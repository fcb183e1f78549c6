// SPDX-License-Identifier: GPL-3.0-or-later
// The apply-config page: the parts a config archive holds, each with its
// switch, and Replace or Append; in the unattended mode ("aply") only what it
// is doing, before the program closes.
#pragma once

#include "maintenance/config/ApplyConfigState.hpp"
#include "ui/Bin.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Box;
class Window;
} // namespace Gtk

namespace torvia {

class ApplyConfig : public ui::Bin {
public:
    // setAppBusy: the main window's input block (the unattended mode).
    ApplyConfig(std::string configPath, std::function<void()> onDone, std::optional<std::string> mode,
                std::function<void(bool)> setAppBusy = {});
    ~ApplyConfig() override;

    ApplyConfigState& state() { return *state_; }
    void rebuild();

    void replaceTapped();
    void appendTapped();

protected:
    // The page never holds the window at the width it was laid out for: a
    // narrower window lays it out again (followWindowSize), and until then
    // its content keeps its own width.
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void size_allocate_vfunc(int w, int h, int baseline) override;

private:
    Gtk::Window* window() const;
    Gtk::Widget* partsCard(int width);
    Gtk::Widget* actions();
    void showResult(const std::string& title, const std::string& text, std::function<void()> onExit);

    std::unique_ptr<ApplyConfigState> state_;
    Gtk::Box* column_ = nullptr;
    bool wasApplying_ = false;
    unsigned builds_ = 0;
};

} // namespace torvia
