// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/adaptivethemingsettings/AdaptiveThemingSettingsState.hpp"

#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"

#include <iostream>

namespace torvia {

using Logic = AdaptiveThemingSettingsLogic;

AdaptiveThemingSettingsState::AdaptiveThemingSettingsState(std::function<void()> refresh)
    : refresh_(std::move(refresh)) {}

// Disconnects both signal connections before revoking life_, so no handler can call into this
// object once it starts dying. Loads and runs that are still awaiting then find their guard false
// and return without touching members.
AdaptiveThemingSettingsState::~AdaptiveThemingSettingsState() {
    released_.disconnect();
    runs_.disconnect();
    life_.revoke();
}

void AdaptiveThemingSettingsState::rebuild() {
    if (onRebuild) onRebuild();
}

// Slider changes use the lighter onPreviewChanged hook when the page set one; otherwise they fall
// back to a full rebuild.
void AdaptiveThemingSettingsState::previewChanged() {
    if (onPreviewChanged) onPreviewChanged();
    else rebuild();
}

// customP is filled from the settings before anything else runs. The preview and picture loads are
// spawned independently, so either may finish first. Each time the held preview is released, the
// picture is decoded again. runs_ rebuilds the page so "Apply Theme" reflects canApply() when a
// run starts or ends anywhere.
void AdaptiveThemingSettingsState::start() {
    AdaptiveTheming::customP = Logic::storedPaths(AppData::DataFile);
    spawn(loadPage(), "Adaptive Theming preview");
    spawn(loadPicture(), "Adaptive Theming picture");
    released_ = AppData::adaptivePreviewReleased.connect([this] { spawn(loadPicture(), "Adaptive Theming picture"); });
    // "Apply Theme" follows runs started elsewhere (the Theme tab's).
    runs_ = AdaptiveTheming::runningChanged.connect([this] { rebuild(); });
}

Task<void> AdaptiveThemingSettingsState::loadPicture() {
    auto alive = life_.guard();
    Image shown;
    // While the preview is held, nothing is decoded: an empty Image replaces the picture and the
    // page is told. The released signal connected in start() loads it again later.
    if (AppData::adaptivePreviewHeld) {
        picture = std::move(shown);
        if (onPicture) onPicture();
        co_return;
    }
    try {
        shown = co_await Logic::wallpaperPicture(SystemInfo::homeDir);
    } catch (const std::exception& e) {
        std::cout << "Adaptive Theming: no wallpaper to show: " << e.what() << std::endl;
    }
    // The page may have closed during the decode; after revoke the guard is false and members must
    // not be written.
    if (!alive) co_return;
    picture = std::move(shown);
    if (onPicture) onPicture();
}

Task<void> AdaptiveThemingSettingsState::loadPage() {
    auto alive = life_.guard();
    std::vector<HSLColor> colours;
    try {
        colours = co_await AdaptiveTheming::colorGenerator();
    } catch (const std::exception& e) {
        std::cout << "Adaptive Theming preview: " << e.what() << std::endl;
    }
    if (!alive) co_return;
    preview.previewColours = std::move(colours);
    loading = false;
    rebuild();
}

bool AdaptiveThemingSettingsState::canApply() { return !AdaptiveTheming::running(); }

// Style and adjustments are copied before the first suspension, so slider moves during the run do
// not change what this run uses.
Task<void> AdaptiveThemingSettingsState::applyTheme() {
    if (!canApply()) co_return;
    auto alive = life_.guard();
    auto refresh = refresh_;
    const std::string style = Logic::styleName(preview.styleIndex);
    const AdaptiveAdjustments adjustments = preview.adjustments;
    loading = true;
    applying = true;
    rebuild();
    std::string failure;
    bool refused = false;
    try {
        co_await AdaptiveTheming::genColours(style, adjustments);
    } catch (const AdaptiveRefusal& e) {
        failure = e.what();
        refused = true;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Printed even when the page has gone, since this comes before the liveness check.
    if (!failure.empty()) std::cout << "Adaptive Theming failed: " << failure << std::endl;
    if (!alive) co_return;
    loading = false;
    applying = false;
    rebuild();
    if (refused && onError) onError(failure);
    // The main window is refreshed only when no failure was recorded.
    if (failure.empty() && refresh) refresh();
}

void AdaptiveThemingSettingsState::hueChanged(double v) {
    Logic::setHue(preview, AdaptiveTheming::cList, v);
    previewChanged();
}

bool AdaptiveThemingSettingsState::saturationChanged(double v) {
    // The preview is redrawn whether or not the value was taken, so the slider's track and colours
    // stay current.
    const bool taken = Logic::setSaturation(preview, AdaptiveTheming::cList, v);
    previewChanged();
    return taken;
}

bool AdaptiveThemingSettingsState::lightnessChanged(double v) {
    const bool taken = Logic::setLightness(preview, AdaptiveTheming::cList, v);
    previewChanged();
    return taken;
}

void AdaptiveThemingSettingsState::chooseStyle(int index) {
    preview.styleIndex = index;
    rebuild();
}

void AdaptiveThemingSettingsState::addPath(const std::string& path) {
    Logic::addPath(AdaptiveTheming::customP, AppData::DataFile, path);
    rebuild();
    spawn(AppData::writeDataFile(), "Writing the settings");
}

void AdaptiveThemingSettingsState::removePath(size_t index) {
    Logic::removePath(AdaptiveTheming::customP, AppData::DataFile, index);
    rebuild();
    spawn(AppData::writeDataFile(), "Writing the settings");
}

// The position is recomputed from where the drag began, not added to the last position. Repeated
// motion events therefore do not accumulate rounding, and nothing clamps the result to the
// picture.
void AdaptiveThemingSettingsState::moveSample(double fromLeft, double fromTop, double dx, double dy) {
    sampleLeft = fromLeft + dx;
    sampleTop = fromTop + dy;
}

} // namespace torvia
