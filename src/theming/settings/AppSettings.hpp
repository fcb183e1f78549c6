// SPDX-License-Identifier: GPL-3.0-or-later
// The Settings tab: the app's switches, the cache size with its clearing,
// the entry to the custom scripts, the editable copy of the system's GNOME
// Shell theme and the reset of every setting.
#pragma once

#include "platform/Task.hpp"
#include "theming/settings/AppSettingsState.hpp"
#include "ui/Bin.hpp"
#include "ui/KeptControls.hpp"
#include "ui/KeptPage.hpp"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>

namespace torvia {

class GetToggleButton;
class MessageDialog;

class AppSettings : public ui::Bin, public ui::KeptPage {
public:
    // refresh: the main window's, after every switch.
    explicit AppSettings(std::function<void()> refresh);
    ~AppSettings() override;

    AppSettingsState& state() { return *state_; }

    // Recreates the page's children from the state; the switches stay and
    // move to the settings' values.
    // The constructor means this page's own rebuild (the class is final in use).
    // cppcheck-suppress virtualCallInConstructor
    void rebuild() override;

    // "Custom Bash Scripts": the scripts page.
    Task<void> customScriptsTapped();
    // The editable-copy dialogs, then the state's copy with the typed name.
    void makeShellEditable();

    int windowWidth() const;
    // The cards' width: 900 when very wide, the window less 170 when wide.
    int cardWidth() const;

    static const std::string resetText; // "All related settings reset. Torvia will close now."

private:
    // The copy named name; nameDialog: the name dialog while it is open,
    // else null, closed once the copy is made.
    void makeCopy(const std::string& name, std::shared_ptr<MessageDialog*> nameDialog);
    // The switch of a settings key: the one of the last build, moved to the
    // key's value, else a new one.
    GetToggleButton* switchFor(const std::string& key, const std::string& label, std::function<void()> onTap);
    std::unique_ptr<AppSettingsState> state_;
    Gtk::Box* column_ = nullptr;
    ui::KeptControls<GetToggleButton> switches_; // by settings key
};

} // namespace torvia
