// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/maker/AdvancedThemeMakerState.hpp"

#include <algorithm>

namespace torvia {

namespace {
// Indexed by size_t(Part), so the entries must follow the enum's values: Shell 0, GTK3 1, GTK4 2.
// Each path starts with "/" so that it can be appended directly to a theme folder.
const char* const files[] = {"/gnome-shell/gnome-shell.css", "/gtk-3.0/gtk.css", "/gtk-4.0/gtk.css"};
}

// Each Pair is modded (the new theme's file) first, then source (the old theme's). Nothing is read
// here: every model stays without text or sections until fetchGTKs runs.
AdvancedThemeMakerState::AdvancedThemeMakerState(std::string oldPath, std::string newPath)
    : oldThemePath(std::move(oldPath)), newThemePath(std::move(newPath)),
      pairs_{Pair{CSS(stylesheet(newThemePath, Part::Shell)), CSS(stylesheet(oldThemePath, Part::Shell))},
             Pair{CSS(stylesheet(newThemePath, Part::GTK3)), CSS(stylesheet(oldThemePath, Part::GTK3))},
             Pair{CSS(stylesheet(newThemePath, Part::GTK4)), CSS(stylesheet(oldThemePath, Part::GTK4))}} {}

const char* AdvancedThemeMakerState::heading(Part part) {
    switch (part) {
    case Part::Shell: return "GNOME Shell";
    case Part::GTK3: return "GTK 3.0";
    case Part::GTK4: return "GTK 4.0";
    }
    // Reached only for a Part value outside the three enumerators.
    return "";
}

const char* AdvancedThemeMakerState::supportKey(Part part) {
    switch (part) {
    case Part::Shell: return "shell";
    case Part::GTK3: return "gtk3";
    case Part::GTK4: return "gtk4";
    }
    return "";
}

// For example, stylesheet("/t/Foo", Part::GTK3) gives "/t/Foo/gtk-3.0/gtk.css". There is no bounds
// check, so part must be one of the three enumerators.
std::string AdvancedThemeMakerState::stylesheet(const std::string& themeFolder, Part part) {
    return themeFolder + files[size_t(part)];
}

// Turns a read's std::exception into its what() text so that one unreadable file does not stop the
// others. An empty result means the read succeeded.
Task<std::optional<std::string>> AdvancedThemeMakerState::read(CSS& css) {
    std::optional<std::string> failure;
    try {
        co_await css.fetchCSS();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    co_return failure;
}

Task<void> AdvancedThemeMakerState::fetchGTKs() {
    // Each call overwrites the stored failure, so a read that succeeds on a later call clears the
    // earlier failure.
    for (Part p : {Part::GTK3, Part::GTK4, Part::Shell}) pair(p).sourceFailure = co_await read(pair(p).source);
    for (Part p : {Part::GTK3, Part::GTK4, Part::Shell}) pair(p).moddedFailure = co_await read(pair(p).modded);
    // Reached after all six reads, whether or not they failed, because read catches their
    // std::exception.
    loading = false;
}

// Returns indices into the modded file. For example, modded names {"Colors","Buttons"} with source
// names {"Buttons"} give {1}. Duplicate names in modded each yield their own index.
std::vector<int> AdvancedThemeMakerState::sharedSections(const CSS& modded, const CSS& source) {
    std::vector<int> out;
    for (size_t i = 0; i < modded.namedParts.size(); ++i)
        if (std::find(source.namedParts.begin(), source.namedParts.end(), modded.namedParts[i]) !=
            source.namedParts.end())
            out.push_back(int(i));
    return out;
}

// Returns names, not indices, taken from the source. A name that repeats in the source is listed
// as often as it appears.
std::vector<std::string> AdvancedThemeMakerState::extraSections(const CSS& modded, const CSS& source) {
    std::vector<std::string> out;
    for (const auto& name : source.namedParts)
        if (std::find(modded.namedParts.begin(), modded.namedParts.end(), name) == modded.namedParts.end())
            out.push_back(name);
    return out;
}

bool AdvancedThemeMakerState::edited(const CSS& modded, int i) {
    return std::find(modded.editedIndices.begin(), modded.editedIndices.end(), i) != modded.editedIndices.end();
}

// A section already replaced is left alone until saveCSS clears editedIndices. With otherIndex
// empty, the source section of the same name, ignoring case, is used. If there is none, -1 reaches
// span, which throws std::out_of_range.
void AdvancedThemeMakerState::replace(Part part, int i, std::optional<int> otherIndex) {
    Pair& p = pair(part);
    if (edited(p.modded, i)) return;
    p.modded.replaceNamedPortion(i, p.source, otherIndex);
}

Task<void> AdvancedThemeMakerState::chooseSource(Part part, std::string themeFolder) {
    Pair& p = pair(part);
    // Assigning a fresh CSS drops the old source's text and sections. The modded file and its
    // edits stay as they are.
    p.source = CSS(stylesheet(themeFolder, part));
    p.sourceFailure = co_await read(p.source);
}

Task<std::vector<std::string>> AdvancedThemeMakerState::save() {
    std::vector<std::string> failures;
    for (Part part : {Part::GTK3, Part::Shell, Part::GTK4}) {
        Pair& p = pair(part);
        // A part whose new file could not be read is skipped, so its empty text is never written
        // over the file.
        if (p.moddedFailure) continue;
        try {
            co_await p.modded.saveCSS();
        } catch (const std::exception& e) {
            // Each failure is recorded as, for example, "GTK 3.0: " followed by the error text.
            // The remaining parts are still saved.
            failures.push_back(std::string(heading(part)) + ": " + e.what());
        }
    }
    co_return failures;
}

} // namespace torvia
