// SPDX-License-Identifier: GPL-3.0-or-later
// Adaptive Theming: the two dominant colours of the wallpaper (ImageMagick's
// histogram), a baked copy "<theme>-Adaptive" of the current GTK theme whose
// stylesheets are recoloured towards those colours, and the copy applied to
// GTK 3, GTK 4 and the Shell.
//
// No GTK here. The process-wide lists live on the UI thread; the file work
// of a run goes to background workers with copies of its inputs.
#pragma once

#include "core/Color.hpp"
#include "platform/Task.hpp"

#include <sigc++/signal.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvia {

// The optional slider values of a run.
struct AdaptiveAdjustments {
    std::optional<double> hueOverride;      // degrees, 0 to 360
    std::optional<double> saturationFactor; // 0 to 2 on the settings page
    std::optional<double> lightnessFactor;  // 0 to 2 on the settings page
};

// A run that cannot start on the current theme: it has no folder of its own
// ("default", a bare name) or its base folder is gone. Nothing was changed.
class AdaptiveRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AdaptiveTheming {
public:
    // The wallpaper colours of the last colour search (ARGB), most frequent
    // first; the settings page changes them for its preview.
    static std::vector<Color> cList;
    // Extra CSS files recoloured in place by every run ("customPaths").
    static std::vector<std::string> customP;

    static constexpr const char* suffix = "-Adaptive";
    static constexpr const char* magickMissing = "Image Magick is required for Adaptive Colours!";

    // One full run: colours, baking, recolouring, applying, "AUTOTHEMECOLOR"
    // set and written. A failure goes to the caller; steps already done stay
    // done. One run at a time: a request while one is going waits for its
    // end and then runs; of several waiting, only the newest runs (the
    // others return without a run).
    static Task<void> genColours(std::string style, AdaptiveAdjustments adjustments = {});
    // Whether a run is going.
    static bool running();
    // Emitted on the main loop when a run starts and when it ends.
    static sigc::signal<void()> runningChanged;

    // The wallpaper colours (HSL), most frequent first; empty, after a
    // notification, when ImageMagick gave nothing: "Image Magick is required
    // for Adaptive Colours!" only when neither "magick" nor "convert" is
    // there, undecodableText (naming the file) when it ran and could not
    // read the picture. Read from the downscaled copy when it is of
    // the wallpaper as it is now, else from the wallpaper at a reduced size.
    static Task<std::vector<HSLColor>> colorGenerator();
    static std::string undecodableText(const std::string& picture);

    // Rebuilds "<base>-Adaptive" from the base theme and returns its folder;
    // ThemeDt::gtkThemePath names it afterwards. The new copy is made beside
    // the old one, which stays whole until the new one is complete; a copy
    // that fails (a full disk) leaves the old one and nothing else.
    // The old copy is put aside and removed in the background, after the
    // run; the next bake waits for that removal.
    static Task<std::string> bakeTheme();
    // Completes once no old copy is being removed (at once when none is).
    static Task<void> oldCopiesRemoved();

    // The five stylesheets of a theme folder, after deleting their "-new"
    // working copies.
    static Task<std::vector<std::string>> makePaths(std::string themeFolder);

    // Recolours each existing file in place (on a worker), in order; the
    // files whose text changed.
    static Task<std::vector<std::string>> generate(std::vector<std::string> paths, std::string style,
                                                   std::vector<HSLColor> colours, AdaptiveAdjustments adjustments);
    // Each GTK stylesheet of the folder whose text lives in the theme's
    // bundle becomes the plain CSS GTK reads from it (the pictures it names
    // extracted beside it), so that recolouring it changes what GTK draws.
    static Task<void> unpackStylesheets(std::string themeFolder);
    // Told when a run found no colour to change in a theme's GTK stylesheets.
    static std::string nothingRecolouredText(const std::string& themeName);

    // ---- The pure pieces ----
    // The recolouring of one colour by a style ("tint", "subtle", "medium",
    // "strong"; any other text leaves hue and lightness alone).
    static HSLColor modColor(HSLColor colour, const std::string& style, const std::vector<HSLColor>& colours,
                             const AdaptiveAdjustments& adjustments);
    // The whole text of a stylesheet recoloured line by line. Raises
    // std::runtime_error for an "rgb(" or "rgba(" literal it cannot read.
    static std::string recolourText(const std::string& text, const std::string& style,
                                    const std::vector<HSLColor>& colours, const AdaptiveAdjustments& adjustments);

    // ImageMagick's histogram lines ordered by their leading pixel count,
    // largest first (ties: the greater whole line first).
    static std::vector<std::string> orderHistogram(std::vector<std::string> lines);
    // The opaque colour of one histogram line: its "#" code of 6 (RGB),
    // 8 (RGBA, alpha dropped) or 12 digits (16 bits a channel, scaled to 8).
    // Raises std::runtime_error for a line without a readable code.
    static Color histogramColour(const std::string& line);

    // The folder of the theme an adaptive copy was baked from: the path
    // without its final "-Adaptive" (unchanged when it has none).
    static std::string baseFolder(const std::string& folder);
    // Where the copy of a base theme goes: "<home>/.themes/<name>-Adaptive"
    // (beside the base for a theme of the user's own folder; system folders
    // are never written).
    static std::string copyFolderFor(const std::string& baseFolder, const std::string& homeDir);
    // Whether an extra file ("customPaths") may be recoloured: a ".css" file
    // below "<home>/.themes" or "<home>/.local/share/themes", where it
    // really is (links followed). Anything else (a shell's start-up file, a
    // document) is never rewritten.
    static bool recolourable(const std::string& path, const std::string& homeDir);
    // The five stylesheet paths of a theme folder, in order.
    static std::vector<std::string> stylesheets(const std::string& themeFolder);
};

} // namespace torvia
