// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MessageDialog.hpp"

#include "ui/DialogLayer.hpp"

#include <glibmm/main.h>
#include <gtkmm/gestureclick.h>

#include <algorithm>
#include <cctype>

namespace torvia {

namespace {

std::vector<MessageDialog*>& openDialogs() {
    static std::vector<MessageDialog*> open;
    return open;
}

void forget(MessageDialog* d) {
    auto& open = openDialogs();
    open.erase(std::remove(open.begin(), open.end(), d), open.end());
}

// Assistive technologies see a dialog named by its title (the window's own
// content stays beside it in the tree).
void roleDialog(void* klass, void*) {
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), GTK_ACCESSIBLE_ROLE_DIALOG);
}

} // namespace

double MessageDialog::panelWidth(double w) { return w > 1200 ? w / 2.5 : 480; }
double MessageDialog::messageWidth(double w) { return w > 1200 ? w / 3.8 : 1200 / 3.8; }

std::string MessageDialog::iconFor(const std::string& title) {
    std::string t = title;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    if (t == "error") return "dialog-error-symbolic";
    if (t == "warning") return "dialog-warning-symbolic";
    return "dialog-information-symbolic";
}

MessageDialog::MessageDialog(std::string title, bool dismissible)
    : Glib::ObjectBase("TorviaMessageDialog"), Glib::ExtraClassInit(&roleDialog), title_(std::move(title)),
      dismissible_(dismissible) {
    set_name("messageDialog");
    set_focusable(false);
    openDialogs().push_back(this);
    // The barrier: a tap that starts and ends beside the panel closes a
    // dismissible dialog; every tap stops here, so the page under it gets
    // none.
    auto tap = Gtk::GestureClick::create();
    auto outside = [this](double x, double y) {
        if (!panel_) return true;
        double px = 0, py = 0;
        return !translate_coordinates(*panel_, x, y, px, py) || !panel_->contains(px, py);
    };
    tap->signal_pressed().connect([this, outside](int, double x, double y) { pressOutside_ = outside(x, y); });
    tap->signal_released().connect([this, outside](int, double x, double y) {
        if (dismissible_ && pressOutside_ && outside(x, y)) dismiss();
        pressOutside_ = false;
    });
    add_controller(tap);
}

MessageDialog::~MessageDialog() { forget(this); }

std::vector<MessageDialog*> MessageDialog::shown() { return openDialogs(); }

void MessageDialog::setPanel(Gtk::Widget* panel) { panel_ = panel; }

void MessageDialog::dismiss() {
    if (dismissed_) return;
    dismissed_ = true;
    forget(this);
    set_visible(false);
    set_can_target(false);
    // The widget goes once the event that closed it has been handled (a
    // button of the panel may be the one that was tapped).
    reference();
    Glib::signal_idle().connect_once([this] {
        const bool placed = get_parent() != nullptr;
        // One that never reached a window is no one's to free but its own.
        // (Decided before the last reference may go with this object.)
        const bool ownsItself = !placed && !wasPlaced_;
        if (auto* layer = dynamic_cast<DialogLayer*>(get_parent())) layer->remove(*this);
        else if (placed) unparent();
        unreference();
        if (ownsItself) delete this;
    });
}

void MessageDialog::size_allocate_vfunc(int w, int h, int baseline) {
    if (!child_ || !child_->get_visible()) return;
    // The panel at its own size in the middle of the window.
    int minW, natW, a, b, minH, natH;
    child_->measure(Gtk::Orientation::HORIZONTAL, -1, minW, natW, a, b);
    int cw = std::min(w, std::max(minW, natW));
    child_->measure(Gtk::Orientation::VERTICAL, cw, minH, natH, a, b);
    int ch = std::min(h, std::max(minH, natH));
    child_->size_allocate(Gtk::Allocation((w - cw) / 2, (h - ch) / 2, cw, ch), baseline);
}

} // namespace torvia
