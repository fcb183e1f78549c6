// SPDX-License-Identifier: GPL-3.0-or-later
// A shown widget drawn to pixels, the way its window draws it now.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace torvia::test {

// Straight (not premultiplied) pixels, 0xAARRGGBB.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> data;
    std::uint32_t at(int x, int y) const { return data[size_t(y) * width + x]; }
};

// Renders w with its window's renderer; all zero when it draws nothing. With
// pngPath, the render is also saved there as a PNG.
Pixels render(Gtk::Widget& w, const std::string& pngPath = {});

} // namespace torvia::test
