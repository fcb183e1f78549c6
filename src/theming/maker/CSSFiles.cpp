// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the file of a CSS section model.
#include "theming/maker/CSS.hpp"

#include "platform/FileIO.hpp"

namespace torvia {

Task<void> CSS::fetchCSS() {
    cssContents.clear();
    namedParts.clear();
    spans_.clear();
    cssContents = co_await FileIO::readText(cssFile);
    getNamedParts();
}

Task<void> CSS::saveCSS() {
    co_await FileIO::writeText(cssFile, cssContents);
    editedIndices.clear();
    cssContents.clear();
    namedParts.clear();
    spans_.clear();
    co_await fetchCSS();
}

} // namespace torvia
