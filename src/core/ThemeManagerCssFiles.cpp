// SPDX-License-Identifier: GPL-3.0-or-later
// The colours of CSS files: their working copies, and the rewrite of a file's
// colours followed by the palette's rebuild.
#include "core/ThemeManager.hpp"

#include "core/ThemeDt.hpp"
#include "core/ThemeStylesheet.hpp"
#include "platform/FileIO.hpp"

#include <stdexcept>

namespace torvia {

std::vector<Color> ThemeManager::extractColorsFromFile(const std::string& cssPath, const std::string& workingCopy) {
    const std::string text = FileIO::readTextSync(cssPath);
    const std::string copy = workingCopy.empty() ? cssPath + "-new" : workingCopy;
    if (!FileIO::exists(copy)) {
        FileIO::makeDirs(FileIO::parent(copy));
        // A stylesheet that imports its theme's bundle is edited in the text
        // GTK reads from it: the working copy is that text as plain CSS.
        const ThemeStylesheet::Sheet sheet = ThemeStylesheet::readFileSync(cssPath);
        if (sheet.packed) ThemeStylesheet::writePlain(sheet, FileIO::parent(copy), FileIO::baseName(copy));
        else FileIO::writeTextSync(copy, text);
    }
    return parseColors(FileIO::readTextSync(copy));
}

std::vector<Color> ThemeManager::convertFile(const std::string& cssPath, const std::string& workingCopy) {
    return removeColorsWithDifferentOpacity(extractColorsFromFile(cssPath, workingCopy));
}

namespace {
std::vector<std::pair<Color, Color>> editPairs(const std::vector<Color>& newColors, const std::vector<int>& indices,
                                               const std::vector<Color>& oldColors) {
    std::vector<std::pair<Color, Color>> edits;
    edits.reserve(indices.size());
    for (int k : indices) {
        if (k < 0 || size_t(k) >= newColors.size() || size_t(k) >= oldColors.size())
            throw std::out_of_range("colour index " + std::to_string(k) + " out of range");
        edits.emplace_back(oldColors[size_t(k)], newColors[size_t(k)]);
    }
    return edits;
}
} // namespace

Task<void> ThemeManager::updateColors(std::vector<Color> newColors, std::vector<int> indices,
                                      std::vector<Color> oldColors, std::string cssPath, bool workingCopy,
                                      bool reload) {
    const auto edits = editPairs(newColors, indices, oldColors);
    const std::string file = workingCopy ? cssPath + "-new" : cssPath;
    std::string text = co_await FileIO::readText(file);
    co_await FileIO::writeText(file, replaceColors(text, edits));
    if (reload) {
        ThemeDt::themeColors = co_await ThemeDt::extractColors(file);
        ThemeDt::generateTheme();
    }
}

} // namespace torvia
