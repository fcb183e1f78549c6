// SPDX-License-Identifier: GPL-3.0-or-later
// The CSS section model: a stylesheet divided into named sections, and a
// section of one copied into another. The input holds both stylesheets,
// parted by the first NUL byte (without one, the text is copied into itself).
#include "FuzzTarget.hpp"

#include "theming/maker/CSS.hpp"

#include <stdexcept>

using namespace torvia;

namespace {

CSS divided(const std::string& path, std::string_view text) {
    CSS css(path);
    css.cssContents = std::string(text);
    css.getNamedParts();
    return css;
}

} // namespace

TORVIA_FUZZ_TARGET("css-sections") {
    const std::size_t nul = input.find('\0');
    const std::string_view first = input.substr(0, nul);
    const std::string_view second = nul == std::string_view::npos ? input : input.substr(nul + 1);

    CSS target = divided("/themes/Target/gtk-3.0/gtk.css", first);
    const CSS source = divided("/themes/Source/gtk-3.0/gtk.css", second);
    FUZZ_REQUIRE(target.themeName == "Target");

    const int count = int(target.namedParts.size());
    std::vector<std::string> bodies;
    for (int i = 0; i < count; ++i) {
        bodies.push_back(target.fetchNamedPortion(i));
        FUZZ_REQUIRE(target.getNamedIndex(target.namedParts[std::size_t(i)]) <= i);
        (void)CSS::cleanName(target.namedParts[std::size_t(i)]);
    }
    const int sourceCount = int(source.namedParts.size());
    for (int i = 0; i < count && sourceCount > 0; ++i) {
        const int from = i % sourceCount;
        const bool hadBody = !bodies[std::size_t(i)].empty();
        target.replaceNamedPortion(i, source, from);
        // A section with a body takes the source's body exactly.
        if (hadBody) FUZZ_REQUIRE(target.fetchNamedPortion(i) == source.fetchNamedPortion(from));
        // Only section i's own text changed.
        for (int k = 0; k < count; ++k)
            if (k != i) FUZZ_REQUIRE(target.fetchNamedPortion(k) == bodies[std::size_t(k)]);
        bodies[std::size_t(i)] = target.fetchNamedPortion(i);
    }
    // A copy by name: the source may have no section of that name.
    for (int i = 0; i < count; ++i) {
        try {
            target.replaceNamedPortion(i, source);
        } catch (const std::out_of_range&) {}
    }
}
