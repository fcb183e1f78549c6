// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of a page that outlive its rebuilds, by key, so their
// transitions play on. Before the page clears its children, takeAll() takes
// every control shown out of its place, alive (this holds a reference to
// each); the new build asks take(key) for the one of a key and places it
// again, or makes a new one and add()s it; once the new build is in the
// window the page gives the kept ones their new values (so they animate),
// then end() lets go of the references, so a control the new build did not
// place goes.
#pragma once

#include "ui/AnimatedBox.hpp"
#include "ui/Bin.hpp"

#include <gtkmm/box.h>
#include <gtkmm/stack.h>
#include <gtkmm/widget.h>

#include <map>
#include <string>
#include <vector>

namespace torvia::ui {

// Takes w out of its container, alive: the caller holds a reference until it
// places w again or lets it go. nullptr when w has no container. The
// container is a box, a stack, one of our one-child holders, or one that keeps its
// children as plain children (never a toolkit holder of one child: it would
// keep pointing at w).
inline Gtk::Widget* takeOut(Gtk::Widget* w) {
    if (!w || !w->get_parent()) return nullptr;
    w->reference();
    Gtk::Widget* parent = w->get_parent();
    if (auto* box = dynamic_cast<Gtk::Box*>(parent)) box->remove(*w);
    else if (auto* stack = dynamic_cast<Gtk::Stack*>(parent)) stack->remove(*w);
    else if (auto* bin = dynamic_cast<Bin*>(parent); bin && bin->child() == w) bin->setChild(nullptr);
    else if (auto* animated = dynamic_cast<AnimatedBox*>(parent); animated && animated->child() == w)
        animated->setChild(nullptr);
    else w->unparent();
    return w;
}

template <class W>
class KeptControls {
public:
    KeptControls() = default;
    KeptControls(const KeptControls&) = delete;
    KeptControls& operator=(const KeptControls&) = delete;
    ~KeptControls() { end(); }

    // Takes the controls of the last build out of their places.
    void takeAll() {
        for (auto& [key, w] : shown_)
            if (takeOut(w)) {
                held_.push_back(w);
                spare_[key] = w;
            }
        shown_.clear();
    }
    // The control of key from the last build (then shown in this one), or
    // nullptr.
    W* take(const std::string& key) {
        auto it = spare_.find(key);
        if (it == spare_.end()) return nullptr;
        W* w = it->second;
        spare_.erase(it);
        shown_[key] = w;
        kept_.push_back(key);
        return w;
    }
    // Whether the control of key shown now is one of the last build (until
    // end()). A kept control is given its new values once the new build is
    // in the window: a control outside it would jump to them unanimated.
    bool wasKept(const std::string& key) const {
        for (const auto& k : kept_)
            if (k == key) return true;
        return false;
    }
    // A new control of key, shown in this build.
    W* add(const std::string& key, W* w) {
        shown_[key] = w;
        return w;
    }
    // Lets go of the controls taken out: the ones placed again stay with
    // their new containers, the others go.
    void end() {
        spare_.clear();
        kept_.clear();
        for (auto* w : held_) w->unreference();
        held_.clear();
    }
    // The control of key shown now, or nullptr.
    W* find(const std::string& key) const {
        auto it = shown_.find(key);
        return it == shown_.end() ? nullptr : it->second;
    }
    const std::map<std::string, W*>& shown() const { return shown_; }

private:
    std::map<std::string, W*> shown_, spare_;
    std::vector<W*> held_;
    std::vector<std::string> kept_;
};

} // namespace torvia::ui
