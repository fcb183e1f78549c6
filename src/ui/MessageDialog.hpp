// SPDX-License-Identifier: GPL-3.0-or-later
// The message dialog of WidsManager::showMessage: a panel over a transparent
// barrier that covers the window, in the window's dialog layer. While it is
// open the window's content takes no input. A dismissible dialog closes on a
// tap on the barrier (beside the panel) and on Escape; nothing closes it
// when the window loses the focus.
#pragma once

#include "ui/Bin.hpp"

#include <glibmm/extraclassinit.h>
#include <glibmm/ustring.h>

#include <string>
#include <vector>

namespace torvia {

class MessageDialog : public Glib::ExtraClassInit, public ui::Bin {
public:
    MessageDialog(std::string title, bool dismissible);
    ~MessageDialog() override;

    // Widths from the window width W: panel W / 2.5 above 1200, else 480;
    // message column W / 3.8 above 1200, else 1200 / 3.8.
    static double panelWidth(double windowWidth);
    static double messageWidth(double windowWidth);
    // The icon for a title: "error", "warning" (compared lower-cased, whole)
    // or info.
    static std::string iconFor(const std::string& title);

    // Closes the dialog (at once from the user's view; the widget goes at
    // the next idle moment). Closing twice does nothing more.
    void dismiss();
    void close() { dismiss(); }
    bool dismissed() const { return dismissed_; }
    bool dismissible() const { return dismissible_; }
    const Glib::ustring& get_title() const { return title_; }

    // The panel in the middle (a tap beside it is a tap on the barrier).
    void setPanel(Gtk::Widget* panel);
    Gtk::Widget* panel() const { return panel_; }

    // The dialogs open now in every window, oldest first.
    static std::vector<MessageDialog*> shown();

    // The layer it was put in (it then belongs to the layer).
    void placed() { wasPlaced_ = true; }

protected:
    void size_allocate_vfunc(int w, int h, int baseline) override;

private:
    Glib::ustring title_;
    bool dismissible_;
    bool dismissed_ = false;
    bool pressOutside_ = false;
    bool wasPlaced_ = false;
    Gtk::Widget* panel_ = nullptr;
};

} // namespace torvia
