// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/StoreWidgets.hpp"

#include "platform/Async.hpp"
#include "platform/Failure.hpp"
#include "platform/UrlLauncher.hpp"
#include "stores/SafeNames.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/Palette.hpp"
#include "ui/WebPicture.hpp"
#include "ui/WidsManager.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <iostream>
#include <memory>

namespace torvia {

namespace {

// The dialog's outcome: answered once, by a button or by its closing. The
// asking code goes on at the next idle moment, outside the dialog's signals.
struct Answer {
    // Emptied on the first give, so any later answer is ignored.
    std::optional<CallbackAwaiter<bool>::Completion> done;
    void give(bool yes) {
        if (!done) return;
        auto d = *done;
        done.reset();
        // The completion is posted to the main loop rather than called inside the button or hide
        // handler.
        invokeOnMainLoop([d, yes] { d(yes); });
    }
};

CallbackAwaiter<bool> askAwaiter(Gtk::Widget& context, std::string message, std::string title, std::string yes) {
    return CallbackAwaiter<bool>([&context, message, title, yes](CallbackAwaiter<bool>::Completion done) {
        auto answer = std::make_shared<Answer>();
        answer->done = done;
        // Filled only after showMessage returns, because the buttons that reach it through
        // `finish` are built first.
        auto dlg = std::make_shared<MessageDialog*>(nullptr);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
        // The answer is given before the dismissal. Any give(false) that follows, such as from the
        // hide handler, does nothing. Clearing the pointer stops a second dismiss.
        auto finish = [answer, dlg](bool v) {
            answer->give(v);
            if (*dlg) (*dlg)->dismiss();
            *dlg = nullptr;
        };
        auto* cancel = Gtk::make_managed<GetButtons>(
            ButtonOptions{.onTap = [finish] { finish(false); }, .text = "Cancel", .lighten = true});
        cancel->set_name("Cancel");
        auto* run = Gtk::make_managed<GetButtons>(
            ButtonOptions{.onTap = [finish] { finish(true); }, .text = yes, .border = true});
        run->set_name(yes);
        row->append(*cancel);
        row->append(*run);
        *dlg = WidsManager::showMessage(context, message, title, {.child = row});
        (*dlg)->signal_hide().connect([answer] { answer->give(false); });
        // Focus starts on Cancel, not on the confirming button.
        cancel->grab_focus();
    });
}

} // namespace

// True only when the confirming button was tapped.
Task<bool> StoreWidgets::ask(Gtk::Widget& context, std::string message, std::string title, std::string yes) {
    co_return co_await askAwaiter(context, std::move(message), std::move(title), std::move(yes));
}

// The box is filled with the palette's "altbg" colour and clips the picture to the given radius,
// so the rounded area shows before the picture loads.
Gtk::Widget* StoreWidgets::webPicture(const std::string& address, int width, int height, double radius, bool contain,
                                      double blur) {
    ui::BoxStyle s;
    s.width = width;
    s.height = height;
    s.radius = radius;
    s.fill = ui::paletteColor("altbg");
    auto* box = Gtk::make_managed<ui::AnimatedBox>(s, 0u);
    box->setClipChild(true);
    // `contain` chooses between fitting the picture inside the box and covering it. The fade-in
    // takes 1000 ms.
    WebPictureOptions o{.width = width,
                        .height = height,
                        .fit = contain ? PictureFit::Contain : PictureFit::Cover,
                        .radius = radius,
                        .blur = blur,
                        .fadeMs = 1000,
                        // A sharp picture also comes into focus as it fades in.
                        .clearingBlur = blur > 0 ? 0.0 : 6.0,
                        .clearBlurMs = 3000};
    auto* picture = Gtk::make_managed<WebPicture>(address, o);
    picture->set_size_request(width, height);
    box->setChild(picture);
    box->set_name("webPicture");
    return box;
}

void StoreWidgets::openLink(const std::string& address) {
    // A text that is not an http(s) address is only echoed and never reaches the launcher.
    if (!SafeNames::isWebAddress(address)) {
        std::cout << "Not opened, not a web address: " << address << std::endl;
        return;
    }
    // A launch failure is reported rather than raised, so callers need no handler.
    try {
        UrlLauncher::launch(address);
    } catch (const std::exception& e) {
        reportFailure("Opening the web page", e);
    }
}

} // namespace torvia
