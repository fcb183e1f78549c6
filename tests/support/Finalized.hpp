// SPDX-License-Identifier: GPL-3.0-or-later
// Tells whether a widget (or any GObject) has been finalized, for tests that
// check that a page lets go of everything once it is left.
#pragma once

#include <glib-object.h>
#include <gtkmm/widget.h>

#include <memory>

namespace torvia::test {

class Finalized {
public:
    explicit Finalized(Gtk::Widget& w) : Finalized(G_OBJECT(w.gobj())) {}
    explicit Finalized(GObject* object) : flag_(std::make_shared<bool>(false)) {
        // The weak reference holds its own copy of the flag, so it may fire
        // after this object is gone.
        g_object_weak_ref(
            object,
            [](gpointer data, GObject*) {
                auto* f = static_cast<std::shared_ptr<bool>*>(data);
                **f = true;
                delete f;
            },
            new std::shared_ptr<bool>(flag_));
    }
    bool operator()() const { return *flag_; }

private:
    std::shared_ptr<bool> flag_;
};

} // namespace torvia::test
