// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/GetTextBox.hpp"

#include "ui/Accessible.hpp"
#include "ui/AnimatedBlurryContainer.hpp"
#include "ui/Bin.hpp"
#include "ui/DynCss.hpp"
#include "ui/IconButton.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/box.h>

#include <algorithm>
#include <cstdio>

namespace torvia {

using namespace ui;

namespace {

// Builds one CSS declaration list: size and weight always, the family (quoted) only when the style
// names one, and the colour only when it has one; a style of weight 400 with neither gives just
// the font-size and "font-weight:400;" parts.
std::string fontDecls(const WidsManager::TextStyle& st) {
    std::string d = "font-size:" + cssPx(st.size) + ";font-weight:" + std::to_string(st.weight) + ";";
    if (!st.family.empty()) d += "font-family:\"" + st.family + "\";";
    if (st.color) d += "color:" + cssColor(*st.color) + ";";
    return d;
}

// A flat icon button at the box's right end.
Gtk::Button* boxButton(const std::string& icon, const std::string& label, const std::string& name, int size) {
    // The label becomes the tooltip and accessible label; the name is what a lookup by widget name
    // finds.
    auto* b = flatIconButton(icon, label, size);
    b->set_valign(Gtk::Align::CENTER);
    b->set_name(name);
    return b;
}

} // namespace

GetTextBox::GetTextBox(TextBoxOptions o) : Glib::ObjectBase("TorviaGetTextBox"), o_(std::move(o)) {
    set_name("textBox");
    // With a controller the page's own holder is used, so its text outlives this box; the initial
    // text still replaces whatever that holder held.
    tx_ = o_.controller ? o_.controller : Gtk::EntryBuffer::create();
    tx_->set_text(o_.initialText);

    entry_ = Gtk::make_managed<Gtk::Entry>(tx_);
    entry_->set_name("textBoxEntry");
    entry_->set_hexpand(true);
    entry_->set_valign(Gtk::Align::CENTER);
    entry_->set_has_frame(false);
    entry_->set_placeholder_text(o_.hint);
    entry_->add_css_class("torvia-entry");
    // A password box shows each character as a bullet and tells input methods the purpose.
    if (o_.obscure) {
        entry_->set_visibility(false);
        entry_->set_invisible_char(U'\u2022');
        entry_->set_input_purpose(Gtk::InputPurpose::PASSWORD);
    }
    // At the default height of 80 the text is 16 px and the hint about 21.6 px at 0.6 opacity.
    auto textStyle = WidsManager::textStyle({.size = textSize()});
    auto hintStyle = WidsManager::textStyle({.opacity = 0.6, .size = hintSize()});
    // The caret takes the palette's "fg" colour only when the palette has one; otherwise the
    // toolkit's caret colour stays.
    std::string caret = paletteColor("fg") ? "caret-color:" + cssColor(*paletteColor("fg")) + ";" : "";
    entry_->add_css_class(DynCss::klass(fontDecls(textStyle) + caret + "padding-left:15px;"));
    // The same kind of generated class, with a selector suffix so the hint style reaches only the
    // placeholder node inside the entry.
    entry_->add_css_class(DynCss::klass(fontDecls(hintStyle), " > text > placeholder"));
    entry_->set_tooltip_text(o_.hint);
    // An empty hint would give an empty accessible name, so none is set then.
    if (!o_.hint.empty()) setAccessibleLabel(*entry_, o_.hint);

    int icon = iconSize();
    clear_ = boxButton("window-close-symbolic", "Clear", "textBoxClear", icon);
    // A search box submits with a search icon, any other with a check mark; both buttons sit at
    // the row's right end.
    submit_ = boxButton(isSearch() ? "system-search-symbolic" : "object-select-symbolic",
                        isSearch() ? "Search" : "Done", "textBoxSubmit", icon);
    clear_->signal_clicked().connect([this] { clear(); });
    submit_->signal_clicked().connect([this] { submit(); });
    // Enter in the entry submits exactly like the submit button.
    entry_->signal_activate().connect([this] { submit(); });
    // The page's holder may outlive the box: the link goes with the box.
    textConn_ = tx_->property_text().signal_changed().connect([this] { update(); });
    signal_destroy().connect([this] { textConn_.disconnect(); });

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    row->set_margin_end(8);
    row->append(*entry_);
    row->append(*clear_);
    row->append(*submit_);
    // Search boxes get a pill shape (radius 100), the others slightly rounded corners.
    double r = isSearch() ? 100 : 10;
    auto* panel = WidsManager::getContainer({.child = row,
                                             .width = o_.width,
                                             .height = o_.height,
                                             .border = true,
                                             .borderRadius = r,
                                             .pad = 0,
                                             .blur = true});
    // Only when the container came back frosted does the blur need the same pill clip, or it would
    // show past the rounded border.
    if (auto* frost = dynamic_cast<AnimatedBlurryContainer*>(panel); frost && isSearch()) frost->setClipRadius(100);
    setChild(panel);
    // Run once by hand so both buttons start hidden when the initial text is empty.
    update();
}

GetTextBox::~GetTextBox() { textConn_.disconnect(); }

// A fifth of the height, never under 12: height 50 gives 10, raised to 12; height 80 gives 16.
double GetTextBox::textSize() const { return std::max(12.0, o_.height.value_or(80) / 5); }
// No floor here: height 40 gives about 10.8.
double GetTextBox::hintSize() const { return o_.height.value_or(80) / 3.7; }
int GetTextBox::iconSize() const { return o_.height.value_or(80) < 70 ? 20 : -1; }

void GetTextBox::update() {
    // Both buttons show only while there is text, so an empty box has nothing to clear or submit.
    bool any = !tx_->get_text().empty();
    clear_->set_visible(any);
    submit_->set_visible(any);
}

void GetTextBox::submit() {
    // The callback and the text are copied to locals first, so the call reads nothing from this
    // box while it runs.
    auto done = o_.onDone;
    std::string t = tx_->get_text();
    if (done) done(t);
}

// The buffer's change signal then runs update(), hiding both buttons.
void GetTextBox::clear() { tx_->set_text(""); }

void GetTextBox::setWidth(double width) {
    // An absent width never equals a number, so the first call always applies.
    if (o_.width == width) return;
    o_.width = width;
    // The sized box: the panel itself, or the one inside its frost.
    auto* sized = dynamic_cast<AnimatedBox*>(child());
    // When the child is not itself the sized box, it is a one-child holder and the sized box is
    // looked for inside it.
    if (auto* frost = dynamic_cast<Bin*>(child()); !sized && frost) sized = dynamic_cast<AnimatedBox*>(frost->child());
    // With neither, only the stored width changes.
    if (!sized) return;
    BoxStyle s = sized->targetStyle();
    s.width = width;
    // Only the width of the target style changes; the other style values stay as they were.
    sized->setStyle(s, false);
}

} // namespace torvia
