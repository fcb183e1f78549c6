// SPDX-License-Identifier: GPL-3.0-or-later
// The Adaptive Theming settings page's state object: the preview colours,
// the chosen style, the slider values and the sample window's place, and the
// page's actions (loading the preview, the sliders, the style buttons, the
// extra CSS files, "Apply Theme"). No GTK: the page draws from it.
#pragma once

#include "platform/Task.hpp"
#include "theming/adaptivethemingsettings/AdaptiveThemingSettingsLogic.hpp"

#include <sigc++/connection.h>

#include <functional>
#include <string>

namespace torvia {

class AdaptiveThemingSettingsState {
public:
    // refresh: the main window's refresh callback, called after a run.
    explicit AdaptiveThemingSettingsState(std::function<void()> refresh);
    ~AdaptiveThemingSettingsState();
    AdaptiveThemingSettingsState(const AdaptiveThemingSettingsState&) = delete;
    AdaptiveThemingSettingsState& operator=(const AdaptiveThemingSettingsState&) = delete;

    // ---- What the page shows ----
    bool loading = true;     // only the progress ring
    bool applying = false;   // "Apply Theme" is running
    AdaptivePreview preview; // preview colours, style, slider values
    double sampleLeft = 20, sampleTop = 20;
    Image picture; // the wallpaper under the sample window

    // ---- Actions ----
    // The page starts: the extra CSS files from the settings, then the
    // preview colours (started without waiting).
    void start();
    Task<void> loadPage();
    // The picture under the sample window (nothing shows when there is none).
    // While the main window holds the preview back, the picture is dropped;
    // it is loaded afresh when the hold ends.
    Task<void> loadPicture();
    // "Apply Theme": one run with the page's style and slider values; the
    // page shows the progress ring meanwhile. A failure is printed (a run
    // that cannot start on the current theme is shown as "Error") and the
    // page stays open. Does nothing while a run is going.
    Task<void> applyTheme();
    // Whether "Apply Theme" can start a run now.
    static bool canApply();

    void hueChanged(double v);
    // False when no preview colour took the value (it is not stored).
    bool saturationChanged(double v);
    bool lightnessChanged(double v);
    void chooseStyle(int index);
    void addPath(const std::string& path);
    void removePath(size_t index);
    // The sample window moved by a drag, from where the drag began.
    void moveSample(double fromLeft, double fromTop, double dx, double dy);

    // ---- Links to the page ----
    // Rebuilds the page (everything, or only what the sliders change).
    std::function<void()> onRebuild;
    std::function<void()> onPreviewChanged;
    std::function<void()> onPicture;
    // Shows an "Error" message on the page.
    std::function<void(std::string message)> onError;

private:
    void rebuild();
    void previewChanged();
    std::function<void()> refresh_;
    sigc::connection released_, runs_;
    Liveness life_;
};

} // namespace torvia
