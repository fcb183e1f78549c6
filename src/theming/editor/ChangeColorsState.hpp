// SPDX-License-Identifier: GPL-3.0-or-later
// The colour editor's state: the colours of one stylesheet's working copy,
// the selection and the group, and the actions that change them and write
// them. No window code: the page shows what these report, through its hooks.
#pragma once

#include "core/Color.hpp"
#include "platform/Task.hpp"
#include "theming/editor/ChangeColorsLogic.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvia {

// Held by a shared pointer while a page shows it: a write started before
// the page goes still finishes on a state that exists.
class ChangeColorsState : public std::enable_shared_from_this<ChangeColorsState> {
public:
    // How the page shows what its actions did. None is called once the page
    // is gone (pageGone).
    struct Hooks {
        // Redraws the page from the state; newPalette: the app took a new
        // palette, so the whole page (its bar too) is made again.
        std::function<void(bool newPalette)> refresh;
        // A read of the colours ended: the tiles, or the invalid theme.
        std::function<void()> loaded;
        // A write or Apply failed, with its text.
        std::function<void(std::string failure)> updateFailed;
        // The colours were written but the app's palette could not be taken
        // from them (told once per page).
        std::function<void(std::string failure)> paletteNotTaken;
        // Apply refused, with why (the file is not the user's).
        std::function<void(std::string text)> notInHome;
        // Closes the colour dialog when it is open, else the page.
        std::function<void()> closeTop;
        // False once the page has closed itself.
        std::function<bool()> shown;
    };

    explicit ChangeColorsState(std::string cssPath, std::optional<bool> updateAppColours = std::nullopt,
                               std::optional<bool> keepSystem = std::nullopt, Hooks hooks = {});
    ~ChangeColorsState();
    ChangeColorsState(const ChangeColorsState&) = delete;
    ChangeColorsState& operator=(const ChangeColorsState&) = delete;
    // The page is gone: the actions under way stop reporting (a write
    // still ends) and no action is started any more.
    void pageGone();

    // Fixed when the page opens.
    const std::string cssPath;
    const bool updateAppColours; // re-derive the app palette after each write
    const bool keepSystem;       // Apply only moves the working copy
    // Where the edits are written (beside the file only in the home folder).
    const ChangeColorsLogic::WorkingCopy copy;

    // The distinct colours of the working copy, first occurrence first.
    std::vector<Color> colours;
    // The colours as they stood at the last completed write.
    std::vector<Color> writtenColours;
    int selectedIndex = 0;
    // Tiles marked as edited; with the filter on, the group.
    std::vector<int> editedIndex;
    bool invalidTheme = false;
    bool showCodes = false;
    ColourFilter filter;

    // Reads the colours of the working copy (made from the file when it is
    // missing) and clears the marks. A failure sets invalidTheme and raises.
    void load();
    // The same in two steps, so a page reads on a worker: readColours (no
    // state touched; raises when the file cannot be read), then loaded or
    // loadFailed on the main loop. loading is set while a page waits.
    static std::vector<Color> readColours(std::string cssPath, std::string copyPath);
    void loaded(std::vector<Color> read);
    void loadFailed();
    bool loading = false;

    // A tile tapped: selects it; with the filter on it also joins or leaves
    // the group.
    void tapTile(int index);

    // Writes every marked colour that changed since the last write into the
    // working copy, then, with updateAppColours, rebuilds the app palette
    // from it. A failed write raises and keeps writtenColours; a palette that
    // cannot be taken from the written copy is returned as a text (the write
    // itself stands, and the palette stays as it was).
    Task<std::optional<std::string>> writeColours();

    // A colour picked on the wheel: the group takes its hue (filter on), or
    // the selected tile takes it and is marked. Then the write.
    Task<std::optional<std::string>> changeColor(Color picked);

    // A factor box: the group (filter on), or every colour, marked. Then the write.
    Task<std::optional<std::string>> applyFactor(ChangeColorsLogic::Factor factor, double f);

    // Filter menu.
    void toggleUseFilter();
    void toggleInvert();
    enum class Threshold { Hue, Saturation, Value };
    void setThreshold(Threshold which, double value);
    void searchHexcode(const std::string& text);

    // Reset: the working copy is deleted; with updateAppColours the palette
    // is taken from the file again. A palette failure is printed. (Static:
    // the page may be gone by the time it finishes.)
    static Task<void> discardWorkingCopy(std::string copyPath, std::string cssPath, bool updateAppColours);
    // Apply: the working copy replaces the file in one rename; false when
    // there is none or the file lies outside the home folder.
    bool moveWorkingCopy();
    // Applies the theme of the stylesheet to the desktop again unless
    // keepSystem: GTK 3 applies "default", then the theme, each awaited; the
    // GTK 4 and Shell appliers are started without waiting.
    static Task<void> reapply(std::string cssPath, bool keepSystem);

    // The page's actions, each reported through the hooks.
    // Reads the colours on a worker (loading meanwhile), then shows them.
    Task<void> reload();
    // A colour picked in the panel or the dialog: changeColor.
    Task<void> pickColor(Color picked);
    // A factor entered in the HSV menu: applyFactor.
    Task<void> enterFactor(ChangeColorsLogic::Factor factor, double f);
    // "Reset": the working copy goes (the app's palette is the file's again
    // before the page closes), then the dialog or the page closes; a page
    // still shown starts again from the file.
    Task<void> resetColors();
    // "Apply (System)": the working copy becomes the file and the theme is
    // applied again, then the dialog or the page closes; a page still
    // shown reads the file again.
    Task<void> applySystem();

private:
    // The palette taken from a stylesheet, kept only when it is complete.
    static Task<std::optional<std::string>> reloadPalette(std::string stylesheet);

    // After a write: the palette's warning, the app's new palette, the page.
    void afterWrite(const std::optional<std::string>& paletteFailure);

    Hooks hooks_;
    bool paletteWarned_ = false;
    Liveness life_;
};

} // namespace torvia
