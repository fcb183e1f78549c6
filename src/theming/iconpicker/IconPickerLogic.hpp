// SPDX-License-Identifier: GPL-3.0-or-later
// What the Icons tab decides, apart from its widgets: its view, its grid's
// columns, when the icon data is read, and the applied-icon rules.
#pragma once

#include <string>
#include <vector>

namespace torvia {

class IconPickerLogic {
public:
    enum class View { NoIconFolder, NoIcons, Grid };
    static View view(bool iconFolderFound, const std::vector<std::string>& iconPathList);
    static std::string noIconFolderText(const std::string& home);
    static std::string noIconsText(const std::string& home);

    // Grid columns: the window width divided by 200 when wide, by 150
    // otherwise, rounded down; at least 1.
    static int columns(double windowWidth, bool isWide);

    // The icon theme name is read when the tab starts only while the
    // applied name is empty (not read yet, or emptied by a folder creation).
    static bool needsReading(const std::string& appliedIcon);

    // A tile is marked as applied when its folder's name is the applied name.
    static bool isApplied(const std::string& iconFolder, const std::string& appliedIcon);

    // The undo button: starts applying "Adwaita" and records it as applied.
    static constexpr const char* undoIconTheme = "Adwaita";
    static void undo();

    // "Create icon folder": makes "<home>/.icons" when missing and empties
    // the applied icon name so that it is read again.
    static void createIconFolder(const std::string& home);
};

} // namespace torvia
