// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the file of a CSS section model.
#include "theming/maker/CSS.hpp"

#include "core/ThemeStylesheet.hpp"
#include "platform/FileIO.hpp"

#include <iostream>

namespace torvia {

Task<void> CSS::fetchCSS() {
    cssContents.clear();
    namedParts.clear();
    spans_.clear();
    unpacked_.clear();
    cssContents = co_await FileIO::readText(cssFile);
    // A stylesheet that only imports its theme's bundle is divided in the
    // text GTK reads from it; its addresses name the bundle, which stays
    // beside the file, so the text saved back loads as before.
    try {
        ThemeStylesheet::Sheet sheet = co_await ThemeStylesheet::readFile(cssFile);
        if (sheet.packed) {
            cssContents = sheet.css;
            unpacked_ = std::move(sheet.css);
        }
    } catch (const std::exception& e) {
        std::cout << "The bundle " << cssFile << " imports cannot be read: " << e.what() << std::endl;
    }
    getNamedParts();
}

Task<void> CSS::saveCSS() {
    if (unpacked_.empty() || cssContents != unpacked_) co_await FileIO::writeText(cssFile, cssContents);
    editedIndices.clear();
    cssContents.clear();
    namedParts.clear();
    spans_.clear();
    co_await fetchCSS();
}

} // namespace torvia
