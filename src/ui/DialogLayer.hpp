// SPDX-License-Identifier: GPL-3.0-or-later
// The window's layer for message dialogs: the window's content at the bottom
// and the open dialogs above it, each as large as the window. The topmost
// dialog takes the input; the content and the dialogs below it take no
// focus meanwhile. Escape closes the topmost dialog when it is dismissible.
//
// Dialogs live in the window rather than in windows of their own, so a tap
// beside a panel reaches its barrier, switching to another application
// leaves them open, and their frosted panels blur what the window shows
// under them.
#pragma once

#include <gtkmm/widget.h>

#include <vector>

namespace torvia {

class MessageDialog;

class DialogLayer : public Gtk::Widget {
public:
    explicit DialogLayer(Gtk::Widget* content = nullptr);
    ~DialogLayer() override;

    // The layer of w's window; the first time, it is put in place around
    // the window's content. nullptr when w is in no window.
    static DialogLayer* of(Gtk::Widget& w);

    void setContent(Gtk::Widget* content);
    Gtk::Widget* content() const { return content_; }

    // Puts a dialog on top; it stays until remove().
    void add(MessageDialog& dialog);
    void remove(MessageDialog& dialog);
    const std::vector<MessageDialog*>& dialogs() const { return dialogs_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void size_allocate_vfunc(int w, int h, int baseline) override;

private:
    // Only the topmost dialog (or the content, with none open) takes focus.
    void updateFocus();
    void clear();
    Gtk::Widget* content_ = nullptr;
    std::vector<MessageDialog*> dialogs_;
    sigc::connection destroyConn_;
};

} // namespace torvia
