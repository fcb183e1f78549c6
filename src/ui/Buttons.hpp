// SPDX-License-Identifier: GPL-3.0-or-later
// The app's interactive controls: the push button with hover and press
// looks, the on/off switch, the button that opens a frosted panel, and one
// tab of the main window's side column.
#pragma once

#include "core/Color.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Animator.hpp"
#include "ui/Bin.hpp"

#include <glibmm/extraclassinit.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <sigc++/connection.h>

#include <functional>
#include <optional>
#include <string>

namespace torvia {

class AnimatedBlurryContainer;

// Lightness of c multiplied by factor, at most 1 (hue, saturation and alpha kept).
Color lightenColor(Color c, double factor);

struct ButtonOptions {
    std::function<void()> onTap;
    Gtk::Widget* child = nullptr; // face content; else text
    std::string text;
    std::string textColor = "fg";
    bool lighten = false;
    std::optional<double> lightenFactor; // 2
    bool rounded = false;
    bool border = false;
    bool hoverInset = false;
    std::optional<double> opacity; // when given, a frosted backdrop lies under the face
};

class GetButtons : public Glib::ExtraClassInit, public ui::Bin {
public:
    explicit GetButtons(ButtonOptions o);
    ~GetButtons() override;

    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    const std::string& text() const { return o_.text; }
    const ButtonOptions& options() const { return o_; }
    ui::AnimatedBox* face() const { return face_; }
    AnimatedBlurryContainer* backdrop() const { return backdrop_; }
    // The face's look for the current state.
    ui::BoxStyle faceStyle() const;
    // Changes the border and lighten marks in place (a grid of buttons
    // whose marks follow a selection is not rebuilt for it).
    void setMarks(bool border, bool lighten);
    // A button kept across a rebuild: its face moves to the palette of now.
    void repaint();
    // Puts child on the face in place of the content it had.
    void setContent(Gtk::Widget* child);

    // What the pointer controllers call; tests may drive them directly.
    void pointerEnter();
    void pointerLeave();
    void pressDown();
    void tapUp();       // release over the button: runs onTap
    void pressCancel(); // release elsewhere: no action

    static unsigned hoverEndMs; // 40
    static unsigned pressEndMs; // 200

private:
    // The pressed look ends after pressEndMs.
    void releaseLater();
    void restyle();
    ButtonOptions o_;
    ColorMap palette_;
    bool hovered_ = false, pressed_ = false;
    ui::AnimatedBox* face_ = nullptr;
    AnimatedBlurryContainer* backdrop_ = nullptr;
    sigc::connection hoverTimer_, pressTimer_;
};

// The on/off switch: 43 by 23, an "fg" track with a "bg" knob when on.
// The owner stores the new value in onTap and calls setValue.
class GetToggleButton : public Glib::ExtraClassInit, public Gtk::Widget {
public:
    GetToggleButton(bool value, std::function<void()> onTap);
    bool value() const { return value_; }
    // Moves the knob and the colours to value in the palette of now.
    void setValue(bool value);
    // Knob position from the left (23 on, 4 off, in between while moving).
    double knobLeft() const { return knobLeft_; }
    void click();

    static constexpr double knobTop = 3.4;
    static constexpr unsigned trackColorMs = 600;

protected:
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    bool value_;
    std::function<void()> onTap_;
    double knobLeft_;
    Color trackFill_, knobFill_;
    Color trackTo_ = 0, knobTo_ = 0; // where the colours are going
    std::optional<Color> border_;
    ui::Animator knobAnim_{*this}, trackAnim_{*this};
};

// A button that opens a frosted panel of the caller's content; the panel
// scales out of its top-right corner each time it opens.
class GetPopMenuButton : public ui::Bin {
public:
    GetPopMenuButton(Gtk::Widget* body, Gtk::Widget* button, std::string tooltip = {});
    // The content made when the panel first opens (or is first asked for):
    // a long list costs nothing while it is not shown.
    GetPopMenuButton(std::function<Gtk::Widget*()> makeBody, Gtk::Widget* button, std::string tooltip = {});
    Gtk::MenuButton* menuButton() const { return menu_; }
    // The panel, made now when it has not been yet.
    Gtk::Popover* popover() const;
    const std::string& tooltip() const { return tooltip_; }
    void open();
    void close();

    // The panel's widest, and its least distance from the window's sides.
    static constexpr int panelWidth = 800;
    static constexpr int windowMargin = 10;

private:
    void makeButton(Gtk::Widget* button);
    void makePopover(Gtk::Widget* body);
    // Narrows the panel to the window and keeps it inside it.
    void fitToWindow(Gtk::Widget* panel);
    Gtk::MenuButton* menu_ = nullptr;
    Gtk::Popover* popover_ = nullptr;
    std::function<Gtk::Widget*()> makeBody_;
    std::string tooltip_;
};

// One tab of the main window's side column. selectedTab is the main
// window's process-wide selection; a click sets it and calls refresh.
class TabButton : public Glib::ExtraClassInit, public ui::Bin {
public:
    TabButton(std::string label, int index, std::function<void()> refresh, int& selectedTab);
    bool selected() const { return index_ == selected_; }
    bool hovered() const { return hovered_; }
    ui::BoxStyle boxStyle() const;
    ui::AnimatedBox* box() const { return box_; }
    Gtk::Label* label() const { return label_; }
    void setHovered(bool h);
    void click();
    // Redraws after a change of the selection.
    void redraw();

private:
    std::string text_;
    int index_;
    std::function<void()> refresh_;
    int& selected_;
    ColorMap palette_;
    bool hcontrast_;
    bool hovered_ = false;
    ui::AnimatedBox* box_ = nullptr;
    Gtk::Label* label_ = nullptr;
};

} // namespace torvia
