// SPDX-License-Identifier: GPL-3.0-or-later
// The colour editor's state: the colours of one stylesheet's working copy,
// the selection and the group, and the actions that change them and write
// them. No window code: the page shows what these report.
#pragma once

#include "core/Color.hpp"
#include "platform/Task.hpp"
#include "theming/editor/ChangeColorsLogic.hpp"

#include <optional>
#include <string>
#include <vector>

namespace torvia {

class ChangeColorsState {
public:
    explicit ChangeColorsState(std::string cssPath, std::optional<bool> updateAppColours = std::nullopt,
                               std::optional<bool> keepSystem = std::nullopt);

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
    enum class Threshold { Hue,
                           Saturation,
                           Value };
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

private:
    // The palette taken from a stylesheet, kept only when it is complete.
    static Task<std::optional<std::string>> reloadPalette(std::string stylesheet);
};

} // namespace torvia
