// SPDX-License-Identifier: GPL-3.0-or-later
// The advanced theme maker's state: for each part of a theme (GNOME Shell,
// GTK 3.0, GTK 4.0) the new theme's stylesheet and the source theme's, as
// section models, and the actions on them. No window code.
#pragma once

#include "platform/Task.hpp"
#include "theming/maker/CSS.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace torvia {

class AdvancedThemeMakerState {
public:
    AdvancedThemeMakerState(std::string oldThemePath, std::string newThemePath);

    // The three parts, in the order the page shows them.
    enum class Part { Shell = 0, GTK3 = 1, GTK4 = 2 };
    static constexpr std::array<Part, 3> parts = {Part::Shell, Part::GTK3, Part::GTK4};
    static const char* heading(Part part);    // "GNOME Shell", "GTK 3.0", "GTK 4.0"
    static const char* supportKey(Part part); // "shell", "gtk3", "gtk4"
    // The part's stylesheet below a theme folder.
    static std::string stylesheet(const std::string& themeFolder, Part part);

    const std::string oldThemePath;
    const std::string newThemePath;

    // One part's pair. A file that could not be read keeps its failure and
    // offers no sections.
    struct Pair {
        CSS modded;
        CSS source;
        std::optional<std::string> moddedFailure;
        std::optional<std::string> sourceFailure;
    };
    Pair& pair(Part part) { return pairs_[size_t(part)]; }
    const Pair& pair(Part part) const { return pairs_[size_t(part)]; }
    bool loading = true;

    // Reads the six files one after another: the sources' GTK 3.0, GTK 4.0
    // and Shell, then the new theme's; loading ends whatever they give.
    Task<void> fetchGTKs();

    // The new file's sections whose name stands, same case, among the
    // source's: the chips that can be replaced.
    static std::vector<int> sharedSections(const CSS& modded, const CSS& source);
    // The source's section names the new file lacks (same case compared).
    static std::vector<std::string> extraSections(const CSS& modded, const CSS& source);
    // Whether section i was replaced since the last save.
    static bool edited(const CSS& modded, int i);

    // "Replace variable..." (otherIndex empty) or a chosen source section;
    // nothing when the section was already replaced.
    void replace(Part part, int i, std::optional<int> otherIndex = std::nullopt);
    // Another theme becomes the part's source; its file is read.
    Task<void> chooseSource(Part part, std::string themeFolder);
    // Saves the new GTK 3.0, Shell and GTK 4.0 files, in that order; the
    // failures, as texts, of those that could not be written.
    Task<std::vector<std::string>> save();

private:
    std::array<Pair, 3> pairs_;
    static Task<std::optional<std::string>> read(CSS& css);
};

} // namespace torvia
