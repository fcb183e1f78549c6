// SPDX-License-Identifier: GPL-3.0-or-later
// A theme's stylesheet as GTK reads it: the file's text with every
// "@import" put in its place, whether it names a file beside it or a
// "resource:///" path of the compiled bundle in the stylesheet's folder
// (gtk.gresource), and the pictures and other files its "url()"s name.
// Everything read counts against one cap, extracted resources included.
#pragma once

#include "platform/Task.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace torvia {

class ThemeStylesheet {
public:
    // The most text one stylesheet brings in, its imports included.
    static constexpr std::size_t textCap = 16u << 20;
    // The most bytes of pictures written out for one copy.
    static constexpr std::size_t assetCap = 32u << 20;

    // A file an "url()" of the effective text names.
    struct Asset {
        std::string url;      // as it stands in the effective text
        std::string resource; // its path in the bundle ("/org/x/assets/a.png"), or ""
        std::string file;     // else its absolute path on disk
    };

    struct Sheet {
        std::string path;                 // the stylesheet file read first
        std::string css;                  // the effective text
        std::string bundle;               // the bundle of the stylesheet's folder, or ""
        bool packed = false;              // some of the text came out of the bundle
        std::vector<std::string> missing; // imports that could not be read
        std::vector<Asset> assets;
    };

    // "<theme folder>/gtk-3.0/gtk.css" (gtk-dark.css for dark), or the
    // same under "gtk-4.0".
    static std::string stylesheetPath(const std::string& themeFolder, int gtkVersion, bool dark = false);

    // Reads a theme's stylesheet on a worker. Raises when the stylesheet
    // cannot be read or the text passes textCap.
    static Task<Sheet> read(std::string themeFolder, int gtkVersion, bool dark = false);
    static Task<Sheet> readFile(std::string stylesheet);
    static Sheet readFileSync(const std::string& stylesheet);

    // Writes the sheet as plain CSS to "<folder>/<fileName>", resources it
    // names extracted below "<folder>/resources" and the "url()"s pointing
    // to them rewritten to those copies; files on disk are named by their
    // absolute "file://" address. So the written file loads on its own,
    // wherever it lies. Synchronous (run it on a worker); raises FileError.
    static void writePlain(const Sheet& sheet, const std::string& folder, const std::string& fileName);

    // ---- Text steps, for tests ----
    struct Import {
        std::size_t begin = 0, end = 0; // the statement, ";" included
        std::string target;             // as written
    };
    // The "@import" statements outside comments, in order.
    static std::vector<Import> imports(const std::string& css);
    struct Url {
        std::size_t begin = 0, end = 0; // the address inside "url(...)", quotes left out
        std::string value;
    };
    // The "url()" addresses outside comments, in order.
    static std::vector<Url> urls(const std::string& css);
    // "/a/b/../c/./d" becomes "/a/c/d".
    static std::string normalise(const std::string& path);
};

} // namespace torvia
