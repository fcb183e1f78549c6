// SPDX-License-Identifier: GPL-3.0-or-later
// Small widgets of the Theme tab: a holder whose width or height moves to a
// new value with the standard curve, the album's picture tile and a pack
// card.
#pragma once

#include "core/Color.hpp"
#include "ui/Animator.hpp"
#include "ui/Bin.hpp"

#include <gdkmm/texture.h>
#include <glibmm/extraclassinit.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

namespace torvia {

// Holds one child at a fixed width or height that animates from a start
// value to the target over the standard duration.
class SizedBox : public ui::Bin {
public:
    SizedBox(Gtk::Widget* child, Gtk::Orientation which, double from, double to);
    double current() const { return now_; }
    // Fades the box in from transparent over ms.
    void fadeIn(unsigned ms);
    double target() const { return to_; }

protected:
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;

private:
    Gtk::Orientation which_;
    double now_, to_;
    ui::Animator anim_{*this};
    ui::Animator fade_{*this};
};

// A picture covering its area with corners of radius 5; as high as its
// width divided by ratio. Fades in over 100 milliseconds when its picture
// arrives.
class AlbumTile : public Gtk::Widget {
public:
    AlbumTile(std::string path, double ratio);
    ~AlbumTile() override;
    const std::string& path() const { return path_; }
    void setPicture(Glib::RefPtr<Gdk::Texture> picture, bool fade = true);
    bool hasPicture() const { return bool(picture_); }
    // The file cannot be shown: the tile shows the missing-picture icon.
    void setFailed();
    bool failed() const { return bool(missing_); }
    // Called with the tile's size in device pixels once it has been laid
    // out at a new size and kept it for settleMs, so its picture is decoded
    // at that size; a tile scrolled out of its album's view waits until it
    // comes near it (see recheck), so a folder of many large pictures
    // decodes only those the user sees.
    std::function<void(int width, int height)> onSized;
    static constexpr unsigned settleMs = 120;
    // Whether the tile lies in its scrolled album's view or within half a
    // view of it; true when it is in no scrolled window.
    bool nearView() const;
    // Asks for the picture a tile out of view still owes, once it is near
    // the view (the album was scrolled or resized).
    void recheck();

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    std::string path_;
    double ratio_;
    int sizedWidth_ = 0, sizedHeight_ = 0;
    bool owed_ = false; // settled out of view: onSized not called yet
    sigc::connection settle_;
    void offer();
    Glib::RefPtr<Gdk::Texture> picture_;
    Glib::RefPtr<Gdk::Paintable> missing_;
    double alpha_ = 0;
    ui::Animator anim_{*this};
};

// A pack card, 120 wide: the title box on a diagonal gradient from
// topLeft to bottomRight, the description box on the palette's "bg" below
// it, both framed in "fg" at alpha 66. Its accessible action (a button's
// "click") runs onTap, as a primary tap does.
class PackCard : public Glib::ExtraClassInit, public Gtk::Widget {
public:
    PackCard(const std::string& title, const std::string& description, Color topLeft, Color bottomRight,
             bool fullDescription);
    ~PackCard() override;
    void setFullDescription(bool full);
    Gtk::Label* titleLabel() const { return title_; }
    Gtk::Label* descriptionLabel() const { return desc_; }
    Color topLeft() const { return tl_; }
    Color bottomRight() const { return br_; }

    static constexpr int width = 120;
    std::function<void()> onTap;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void size_allocate_vfunc(int w, int h, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    int titleHeight(int w) const;
    void dropLabels();
    Gtk::Label* title_ = nullptr;
    Gtk::Label* desc_ = nullptr;
    Color tl_, br_;
    sigc::connection destroyConn_;
};

} // namespace torvia
