// SPDX-License-Identifier: GPL-3.0-or-later
// One CSS file of a theme held as text and divided into named sections, so
// that a section of one theme's file can be copied into a section of
// another's. A comment of at most four words names a section; its body is
// the text from the line after that comment up to the next comment. The
// model works on text only and does not parse CSS.
#pragma once

#include "platform/Task.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvia {

class CSS {
public:
    explicit CSS(std::string path);

    std::string cssFile;
    // The file's text as last read, changed in memory by replacements.
    std::string cssContents;
    // Section names in order of appearance; a section's index is its
    // position here.
    std::vector<std::string> namedParts;
    // Sections replaced since the last read.
    std::vector<int> editedIndices;
    // The folder two levels above the file: Foo for Foo/gtk-3.0/gtk.css.
    std::string themeName;

    // Reads the whole file and divides it; raises the file system's error
    // (the instance then has no text and no sections).
    Task<void> fetchCSS();
    // Divides cssContents into sections.
    void getNamedParts();
    // The body text of section i, exactly as it stands in the file.
    std::string fetchNamedPortion(int i) const;
    // The first section whose name equals name ignoring case, or -1.
    int getNamedIndex(const std::string& name) const;
    // Replaces the body of section i by the body of a section of other:
    // otherIndex, or else the one of the same name. Only section i's own
    // text changes. Raises std::out_of_range for a section that is not there.
    void replaceNamedPortion(int i, const CSS& other, std::optional<int> otherIndex = std::nullopt);
    // Writes cssContents to the file and reads it back. A failed write
    // leaves the text and the marks as they were.
    Task<void> saveCSS();

    // A section name as it is shown: every "*", line break, "/" and "\"
    // removed and white space trimmed.
    static std::string cleanName(const std::string& name);

private:
    // The text read out of the theme's bundle for a stylesheet that only
    // imports it; saved over the file only once it was changed.
    std::string unpacked_;
    // Where each section's body stands in cssContents: [begin, end).
    struct Span {
        size_t begin = 0;
        size_t end = 0;
    };
    std::vector<Span> spans_;
    const Span& span(int i) const;
};

} // namespace torvia
