// SPDX-License-Identifier: GPL-3.0-or-later
// Scalable vector pictures (librsvg) drawn into pixels at the size they are
// shown. A plain function with no shared state, for a background worker: a
// big document takes librsvg seconds, so it never runs on the main loop.
#pragma once

#include "platform/ImageCodec.hpp"

#include <cstddef>
#include <string>

namespace torvia {

class SvgRaster {
public:
    // Documents bigger than this are not read: an icon is a few kilobytes,
    // and librsvg's time grows with the document.
    static constexpr std::size_t maxFileBytes = std::size_t(1) << 20;
    // The widest picture drawn, and the tallest for its width.
    static constexpr int maxWidth = 1024;
    static constexpr int maxAspect = 4;

    // The SVG file drawn width pixels wide (1 to maxWidth), its height from
    // its own proportions (1 to maxAspect x width). Raises ImageError when
    // the file is not a regular file of at most maxFileBytes, or is no SVG
    // librsvg can draw. Links to other files are not followed.
    static Image render(const std::string& path, int width);
};

} // namespace torvia
