// SPDX-License-Identifier: GPL-3.0-or-later
// The one-line input on a frosted panel, used for searches, names, numbers
// and passwords.
#pragma once

#include "ui/Bin.hpp"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>

#include <functional>
#include <optional>
#include <string>

namespace torvia {

struct TextBoxOptions {
    std::function<void(const std::string&)> onDone; // Enter and the submit button
    std::optional<double> width, height;            // height counts as 80 when absent
    std::string hint;
    std::string kind; // "src": a search box
    std::string initialText;
    bool obscure = false;                      // password entry
    Glib::RefPtr<Gtk::EntryBuffer> controller; // the page's own text holder
};

class GetTextBox : public ui::Bin {
public:
    explicit GetTextBox(TextBoxOptions o);
    ~GetTextBox() override;

    // The text holder in use (the page's controller, or the box's own).
    Glib::RefPtr<Gtk::EntryBuffer> tx() const { return tx_; }
    std::string text() const { return tx_->get_text(); }
    Gtk::Entry* entry() const { return entry_; }
    Gtk::Button* clearButton() const { return clear_; }
    Gtk::Button* submitButton() const { return submit_; }
    bool buttonsShown() const { return clear_->get_visible(); }
    bool isSearch() const { return o_.kind == "src"; }
    // Sizes from the height (80 when absent).
    double textSize() const;
    double hintSize() const;
    int iconSize() const; // 20 below a height of 70, else -1 (the toolkit's default)

    void submit();
    void clear();
    // The box's width, for a page that lays itself out again at a new width
    // (the text, the focus and the caret stay).
    void setWidth(double width);

private:
    void update();
    TextBoxOptions o_;
    Glib::RefPtr<Gtk::EntryBuffer> tx_;
    Gtk::Entry* entry_ = nullptr;
    Gtk::Button* clear_ = nullptr;
    Gtk::Button* submit_ = nullptr;
    sigc::connection textConn_;
};

} // namespace torvia
