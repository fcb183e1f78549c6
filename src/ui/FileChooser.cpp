// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FileChooser.hpp"

#include "platform/Async.hpp"

#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include <memory>

namespace torvia {

namespace {

// Shows a native chooser and completes with the picked path. A plain
// function (not a coroutine), so the callbacks' captures live outside any
// coroutine frame.
CallbackAwaiter<std::optional<std::string>> chooseWith(Gtk::Window* parent, Gtk::FileChooser::Action action,
                                                       std::string title, std::string start = {}) {
    // The awaiter runs this function to open the chooser; the awaiting coroutine resumes only when
    // done is called from the response handler.
    return CallbackAwaiter<std::optional<std::string>>(
        [parent, action, title, start](CallbackAwaiter<std::optional<std::string>>::Completion done) {
            auto chooser = Gtk::FileChooserNative::create(title, action, "Open", "Cancel");
            if (parent) chooser->set_transient_for(*parent);
            if (!start.empty()) chooser->set_current_folder(Gio::File::create_for_path(start));
            chooser->set_modal(true);
            // The response handler holds the chooser through this shared slot, so the chooser
            // lives on after this function returns, until a response comes.
            auto keep = std::make_shared<Glib::RefPtr<Gtk::FileChooserNative>>(chooser);
            chooser->signal_response().connect([keep, done](int response) {
                std::optional<std::string> picked;
                // Only an accepted choice whose file has a local path gives a value; cancelling,
                // closing or a file with an empty path completes with nullopt.
                if (response == Gtk::ResponseType::ACCEPT) {
                    if (auto file = (*keep)->get_file()) {
                        std::string path = file->get_path();
                        if (!path.empty()) picked = path;
                    }
                }
                // A local reference keeps the chooser alive while it is hidden. Before that, the
                // slot is cleared to let go of the chooser that its own handler held; done comes
                // last.
                auto chooserRef = *keep;
                keep->reset();
                chooserRef->hide();
                done(picked);
            });
            chooser->show();
        });
}

} // namespace

// The three pickers differ only in action, title and starting folder; the buttons read "Open" and
// "Cancel" in each.
Task<std::optional<std::string>> FileChooser::pickFile(Gtk::Window* parent) {
    co_return co_await chooseWith(parent, Gtk::FileChooser::Action::OPEN, "Choose a file");
}

Task<std::optional<std::string>> FileChooser::pickFolder(Gtk::Window* parent) {
    co_return co_await chooseWith(parent, Gtk::FileChooser::Action::SELECT_FOLDER, "Choose an Album");
}

Task<std::optional<std::string>> FileChooser::pickFolderAt(Gtk::Window* parent, std::string start) {
    co_return co_await chooseWith(parent, Gtk::FileChooser::Action::SELECT_FOLDER, "Choose a folder", std::move(start));
}

} // namespace torvia
