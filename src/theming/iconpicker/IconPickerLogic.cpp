// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/iconpicker/IconPickerLogic.hpp"

#include "core/ThemeDt.hpp"
#include "platform/FileIO.hpp"

#include <algorithm>
#include <cmath>

namespace torvia {

// The folder check comes first: with no folder, an empty list still gives NoIconFolder.
IconPickerLogic::View IconPickerLogic::view(bool iconFolderFound, const std::vector<std::string>& iconPathList) {
    if (!iconFolderFound) return View::NoIconFolder;
    if (iconPathList.empty()) return View::NoIcons;
    return View::Grid;
}

std::string IconPickerLogic::noIconFolderText(const std::string& home) {
    return "Icon folder not found! Create icon folder and unpack icons into\n" + home + "/.icons";
}

std::string IconPickerLogic::noIconsText(const std::string& home) {
    return "No icons found! Unpack icons into\n" + home + "/.icons";
}

int IconPickerLogic::columns(double windowWidth, bool isWide) {
    // For example, a width of 1000 gives 5 columns when wide and 6 otherwise; a width of 100
    // floors to 0 and is raised to 1.
    int n = static_cast<int>(std::floor(windowWidth / (isWide ? 200.0 : 150.0)));
    return std::max(n, 1);
}

bool IconPickerLogic::needsReading(const std::string& appliedIcon) { return appliedIcon.empty(); }

bool IconPickerLogic::isApplied(const std::string& iconFolder, const std::string& appliedIcon) {
    // Only the last path segment is compared; a folder path with no slash is compared whole, and
    // one ending in "/" gives an empty name.
    auto pos = iconFolder.rfind('/');
    std::string name = pos == std::string::npos ? iconFolder : iconFolder.substr(pos + 1);
    return name == appliedIcon;
}

void IconPickerLogic::undo() {
    ThemeDt::setIcon(undoIconTheme);
    ThemeDt::appliedIcon = undoIconTheme;
}

void IconPickerLogic::createIconFolder(const std::string& home) {
    std::string folder = home + "/.icons";
    // Emptying the applied name makes needsReading true, so the next start reads the icon data
    // again.
    if (!FileIO::exists(folder)) FileIO::makeDirs(folder);
    ThemeDt::appliedIcon.clear();
}

} // namespace torvia
