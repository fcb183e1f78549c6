// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/editor/ChangeColorsState.hpp"

#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "platform/Failure.hpp"
#include "platform/FileIO.hpp"
#include "platform/Worker.hpp"
#include "ui/AppTheme.hpp"

#include <algorithm>
#include <iostream>

namespace torvia {

ChangeColorsState::ChangeColorsState(std::string path, std::optional<bool> update, std::optional<bool> keep,
                                     Hooks hooks)
    : cssPath(std::move(path)), updateAppColours(update.value_or(true)), keepSystem(keep.value_or(false)),
      copy(ChangeColorsLogic::workingCopy(cssPath, SystemInfo::homeDir)), hooks_(std::move(hooks)) {}

ChangeColorsState::~ChangeColorsState() { life_.revoke(); }

void ChangeColorsState::pageGone() {
    life_.revoke();
    hooks_ = {};
}

std::vector<Color> ChangeColorsState::readColours(std::string cssPath, std::string copyPath) {
    if (copyPath.empty()) throw FileError("no home folder to keep the edits of " + cssPath + " in");
    return ThemeManager::convertFile(cssPath, copyPath);
}

void ChangeColorsState::loaded(std::vector<Color> read) {
    loading = false;
    colours = std::move(read);
    invalidTheme = false;
    writtenColours = colours;
    editedIndex.clear();
    selectedIndex = 0;
}

void ChangeColorsState::loadFailed() {
    loading = false;
    colours.clear();
    invalidTheme = true;
    writtenColours.clear();
    editedIndex.clear();
}

void ChangeColorsState::load() {
    std::vector<Color> read;
    try {
        read = readColours(cssPath, copy.path);
    } catch (...) {
        loadFailed();
        throw;
    }
    loaded(std::move(read));
}

void ChangeColorsState::tapTile(int index) {
    if (index < 0 || size_t(index) >= colours.size()) return;
    selectedIndex = index;
    if (!filter.useFilter) return;
    auto at = std::find(editedIndex.begin(), editedIndex.end(), index);
    if (at == editedIndex.end()) editedIndex.push_back(index);
    else editedIndex.erase(at);
}

Task<std::optional<std::string>> ChangeColorsState::reloadPalette(std::string stylesheet) {
    std::optional<std::string> failure;
    try {
        ColorMap next = co_await ThemeDt::extractColors(stylesheet);
        const ColorMap previous = ThemeDt::themeColors;
        ThemeDt::themeColors = next;
        try {
            ThemeDt::generateTheme();
        } catch (...) {
            ThemeDt::themeColors = previous;
            throw;
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    co_return failure;
}

Task<std::optional<std::string>> ChangeColorsState::writeColours() {
    // The colours this write carries; a change made while it runs is
    // carried by the next one.
    const std::vector<Color> writing = colours;
    // copy.path is itself the file written (not a "-new" file beside it);
    // the palette is rebuilt below, only when the app's colours follow.
    constexpr bool besideIt = false, rebuildPalette = false;
    co_await ThemeManager::updateColors(writing, editedIndex, writtenColours, copy.path, besideIt, rebuildPalette);
    writtenColours = writing;
    if (!updateAppColours) co_return std::nullopt;
    co_return co_await reloadPalette(copy.path);
}

Task<std::optional<std::string>> ChangeColorsState::changeColor(Color picked) {
    if (filter.useFilter) {
        ChangeColorsLogic::giveHue(colours, editedIndex, picked);
    } else if (selectedIndex >= 0 && size_t(selectedIndex) < colours.size()) {
        colours[size_t(selectedIndex)] = picked;
        if (std::find(editedIndex.begin(), editedIndex.end(), selectedIndex) == editedIndex.end())
            editedIndex.push_back(selectedIndex);
    }
    co_return co_await writeColours();
}

Task<std::optional<std::string>> ChangeColorsState::applyFactor(ChangeColorsLogic::Factor factor, double f) {
    if (!filter.useFilter) {
        editedIndex.clear();
        for (size_t i = 0; i < colours.size(); ++i) editedIndex.push_back(int(i));
    }
    ChangeColorsLogic::applyFactor(colours, editedIndex, factor, f);
    co_return co_await writeColours();
}

void ChangeColorsState::toggleUseFilter() {
    filter.useFilter = !filter.useFilter;
    filter.hueThreshold.reset();
    filter.saturationThreshold.reset();
    filter.valueThreshold.reset();
    if (filter.useFilter) editedIndex = ChangeColorsLogic::filterEditedIndex(colours, filter);
}

void ChangeColorsState::toggleInvert() {
    filter.invertFilter = !filter.invertFilter;
    editedIndex = ChangeColorsLogic::filterEditedIndex(colours, filter);
}

void ChangeColorsState::setThreshold(Threshold which, double value) {
    switch (which) {
    case Threshold::Hue: filter.hueThreshold = value; break;
    case Threshold::Saturation: filter.saturationThreshold = value; break;
    case Threshold::Value: filter.valueThreshold = value; break;
    }
    editedIndex = ChangeColorsLogic::filterEditedIndex(colours, filter);
}

void ChangeColorsState::searchHexcode(const std::string& text) {
    editedIndex = ChangeColorsLogic::searchHexcode(colours, text);
}

Task<void> ChangeColorsState::discardWorkingCopy(std::string copyPath, std::string cssPath, bool updateAppColours) {
    if (FileIO::exists(copyPath)) co_await FileIO::remove(copyPath);
    if (!updateAppColours) co_return;
    if (auto failure = co_await reloadPalette(cssPath))
        reportFailure("The app colours could not be taken from " + cssPath, *failure);
}

bool ChangeColorsState::moveWorkingCopy() { return ChangeColorsLogic::moveWorkingCopy(copy, cssPath); }

Task<void> ChangeColorsState::reapply(std::string cssPath, bool keepSystem) {
    if (keepSystem) co_return;
    const auto target = ChangeColorsLogic::reapplyTarget(cssPath);
    using Kind = ChangeColorsLogic::Reapply::Kind;
    switch (target.kind) {
    case Kind::GTK4: spawn(ThemeDt::setGTK4(target.themeFolder), "setGTK4"); break;
    case Kind::GTK3: {
        // Both awaited: the app's palette comes from the second, and the
        // window redrawn after the editor closes must see it.
        co_await ThemeDt::setGTK3("default");
        co_await ThemeDt::setGTK3(target.themeName);
        break;
    }
    case Kind::Shell: spawn(ThemeDt::setShell(target.themeName), "setShell"); break;
    case Kind::None: break;
    }
}

Task<void> ChangeColorsState::reload() {
    auto alive = life_.guard();
    loading = true;
    const std::string css = cssPath;
    const std::string copyPath = copy.path;
    std::vector<Color> read;
    std::string failure;
    try {
        read = co_await Worker::run(&ChangeColorsState::readColours, css, copyPath);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!alive) co_return;
    if (failure.empty()) {
        loaded(std::move(read));
    } else {
        reportFailure("Opening " + css + " failed", failure);
        loadFailed();
    }
    hooks_.loaded();
}

void ChangeColorsState::afterWrite(const std::optional<std::string>& paletteFailure) {
    if (paletteFailure && !paletteWarned_) {
        paletteWarned_ = true;
        hooks_.paletteNotTaken(*paletteFailure);
    }
    const bool newPalette = updateAppColours && !paletteFailure;
    // The window takes the new palette: the provider, then the page.
    if (newPalette) AppTheme::apply();
    hooks_.refresh(newPalette);
}

Task<void> ChangeColorsState::pickColor(Color picked) {
    auto alive = life_.guard();
    // The write goes on after the page has gone: the state is kept until it ends.
    const auto keep = shared_from_this();
    std::optional<std::string> palette;
    std::string failure;
    try {
        palette = co_await changeColor(picked);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!alive) co_return;
    if (!failure.empty()) {
        hooks_.updateFailed(failure);
        hooks_.refresh(false);
        co_return;
    }
    afterWrite(palette);
}

Task<void> ChangeColorsState::enterFactor(ChangeColorsLogic::Factor factor, double f) {
    auto alive = life_.guard();
    // The write goes on after the page has gone: the state is kept until it ends.
    const auto keep = shared_from_this();
    std::optional<std::string> palette;
    bool failed = false;
    try {
        palette = co_await applyFactor(factor, f);
    } catch (const std::exception& e) {
        // Not shown: the next write that succeeds carries these colours.
        reportFailure("Writing the colours failed", e);
        failed = true;
    }
    if (!alive) co_return;
    if (failed) hooks_.refresh(false);
    else afterWrite(palette);
}

Task<void> ChangeColorsState::resetColors() {
    auto alive = life_.guard();
    const std::string css = cssPath;
    const std::string copyPath = copy.path;
    const bool update = updateAppColours;
    // The file's colours are the app's before the page closes: the page
    // that opened the editor redraws the window once it is closed.
    co_await discardWorkingCopy(copyPath, css, update);
    if (update) AppTheme::apply();
    if (!alive) co_return;
    hooks_.closeTop();
    if (!hooks_.shown()) co_return;
    // Still shown (the dialog was closed): start again from the file.
    loading = true;
    hooks_.refresh(true);
    co_await reload();
}

Task<void> ChangeColorsState::applySystem() {
    auto alive = life_.guard();
    const std::string css = cssPath;
    const bool keep = keepSystem;
    if (!copy.inHome) {
        // Neither moved nor applied: the file is not the user's to change.
        hooks_.notInHome(ChangeColorsLogic::outsideHomeText(copy));
        co_return;
    }
    if (FileIO::exists(copy.path)) {
        try {
            moveWorkingCopy();
        } catch (const std::exception& e) {
            hooks_.updateFailed(e.what());
            co_return;
        }
        // The theme is applied again before the page (or its dialog)
        // closes, so the window drawn next shows the applied colours.
        co_await reapply(css, keep);
        if (!alive) co_return;
        hooks_.closeTop();
    } else {
        co_await reapply(css, keep);
        if (!alive) co_return;
    }
    if (!hooks_.shown()) co_return;
    // Still shown: the file holds the edits now; a new working copy follows it.
    loading = true;
    hooks_.refresh(false);
    co_await reload();
}

} // namespace torvia
