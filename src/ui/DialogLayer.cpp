// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DialogLayer.hpp"

#include "ui/MessageDialog.hpp"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace torvia {

DialogLayer::DialogLayer(Gtk::Widget* content) : Glib::ObjectBase("TorviaDialogLayer") {
    set_name("dialogLayer");
    set_hexpand(true);
    set_vexpand(true);
    setContent(content);
    // Escape closes the topmost dialog, wherever the focus is in the window.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape || dialogs_.empty()) return false;
            MessageDialog* top = dialogs_.back();
            if (!top->dismissible()) return false;
            top->dismiss();
            return true;
        },
        false);
    add_controller(keys);
    // Children go before the toolkit finalizes this widget.
    destroyConn_ = signal_destroy().connect([this] { clear(); });
}

DialogLayer::~DialogLayer() {
    destroyConn_.disconnect();
    clear();
}

void DialogLayer::clear() {
    for (auto* d : std::vector<MessageDialog*>(dialogs_)) d->unparent();
    dialogs_.clear();
    if (content_) content_->unparent();
    content_ = nullptr;
}

DialogLayer* DialogLayer::of(Gtk::Widget& w) {
    auto* window = dynamic_cast<Gtk::Window*>(w.get_root());
    if (!window) return nullptr;
    Gtk::Widget* child = window->get_child();
    if (auto* layer = dynamic_cast<DialogLayer*>(child)) return layer;
    // A window made without one (a test's window): the layer goes around
    // its content, which keeps living through the move.
    auto* layer = Gtk::make_managed<DialogLayer>();
    if (child) {
        child->reference();
        window->unset_child();
        layer->setContent(child);
        child->unreference();
    }
    window->set_child(*layer);
    return layer;
}

void DialogLayer::setContent(Gtk::Widget* content) {
    if (content_ == content) return;
    if (content_) content_->unparent();
    content_ = content;
    // At the bottom, under any dialog.
    if (content_) gtk_widget_insert_after(content_->gobj(), GTK_WIDGET(gobj()), nullptr);
    queue_resize();
}

void DialogLayer::add(MessageDialog& dialog) {
    if (std::find(dialogs_.begin(), dialogs_.end(), &dialog) != dialogs_.end()) return;
    // On top of everything.
    gtk_widget_insert_before(dialog.gobj(), GTK_WIDGET(gobj()), nullptr);
    dialog.placed();
    dialogs_.push_back(&dialog);
    updateFocus();
}

void DialogLayer::remove(MessageDialog& dialog) {
    auto it = std::find(dialogs_.begin(), dialogs_.end(), &dialog);
    if (it == dialogs_.end()) return;
    dialogs_.erase(it);
    dialog.unparent();
    updateFocus();
}

void DialogLayer::updateFocus() {
    if (content_) content_->set_can_focus(dialogs_.empty());
    for (size_t i = 0; i < dialogs_.size(); ++i) {
        bool top = i + 1 == dialogs_.size();
        dialogs_[i]->set_can_focus(top);
        dialogs_[i]->set_can_target(top && !dialogs_[i]->dismissed());
    }
    if (!dialogs_.empty()) dialogs_.back()->child_focus(Gtk::DirectionType::TAB_FORWARD);
}

Gtk::SizeRequestMode DialogLayer::get_request_mode_vfunc() const {
    return content_ ? content_->get_request_mode() : Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void DialogLayer::measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const {
    // The window's size is its content's; dialogs fit into it.
    min = nat = 0;
    minB = natB = -1;
    if (content_) content_->measure(o, forSize, min, nat, minB, natB);
}

void DialogLayer::size_allocate_vfunc(int w, int h, int baseline) {
    if (content_) content_->size_allocate(Gtk::Allocation(0, 0, w, h), baseline);
    for (auto* d : dialogs_) {
        // A dialog is measured before it is placed, as the toolkit asks.
        int mn, nt, a, b;
        d->measure(Gtk::Orientation::HORIZONTAL, -1, mn, nt, a, b);
        d->size_allocate(Gtk::Allocation(0, 0, w, h), -1);
    }
}

} // namespace torvia
