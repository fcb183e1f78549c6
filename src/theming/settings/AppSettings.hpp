// SPDX-License-Identifier: GPL-3.0-or-later
// The Settings tab: the app's switches, the cache size with its clearing,
// the entry to the custom scripts, the editable copy of the system's GNOME
// Shell theme and the reset of every setting.
#pragma once

#include "platform/Task.hpp"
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

struct AppSettingsState {
    double cacheSize = 0; // megabytes, 0 until measured
};

class AppSettings : public ui::Bin, public ui::KeptPage {
public:
    explicit AppSettings(std::function<void()> refresh);
    ~AppSettings() override;

    std::function<void()> refresh;
    AppSettingsState state;

    // Recreates the page's children from the state; the switches stay and
    // move to the settings' values.
    // The constructor means this page's own rebuild (the class is final in use).
    // cppcheck-suppress virtualCallInConstructor
    void rebuild() override;

    // The rows' actions.
    void switchTapped(const std::string& key);
    void clearCacheTapped();
    Task<void> customScriptsTapped();
    Task<void> resetTapped();
    // The editable-copy dialogs, then the copy with the typed name.
    void makeShellEditable();
    // nameDialog: the name dialog while it is open, else null.
    Task<void> makeCopy(std::string name, std::shared_ptr<MessageDialog*> nameDialog);

    int windowWidth() const;
    // The cards' width: 900 when very wide, the window less 170 when wide.
    int cardWidth() const;

    static const std::string resetText; // "All related settings reset. Torvia will close now."
    static constexpr unsigned closeDelayMs = 3000;

private:
    Task<void> measure();
    // The switch of a settings key: the one of the last build, moved to the
    // key's value, else a new one.
    GetToggleButton* switchFor(const std::string& key, const std::string& label, std::function<void()> onTap);
    Liveness alive_;
    Gtk::Box* column_ = nullptr;
    ui::KeptControls<GetToggleButton> switches_; // by settings key
};

} // namespace torvia
