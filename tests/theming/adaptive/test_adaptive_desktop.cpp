// SPDX-License-Identifier: GPL-3.0-or-later
// Adaptive Theming on a private desktop session (real gsettings and dconf):
// the wallpaper colour search with real ImageMagick and stand-ins, and whole
// runs on real Debian themes copied into a temporary home.
#include "core/AppData.hpp"
#include "core/GnomeCmd.hpp"
#include "core/ImageResizer.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "core/ThemeStylesheet.hpp"
#include "desktop/DesktopSupport.hpp"
#include "platform/Async.hpp"
#include "platform/FileIO.hpp"
#include "platform/ImageCodec.hpp"
#include "support/LinkTable.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"
#include "theming/adaptive/AdaptiveTheming.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>

using namespace torvia;
using namespace torvia::test;
namespace fs = std::filesystem;

namespace {

const std::string kShellKey = "/org/gnome/shell/extensions/user-theme/name";

void magick(const std::string& args) {
    const std::string cmd = "convert " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

std::string gtkTheme() { return output({"gsettings", "get", "org.gnome.desktop.interface", "gtk-theme"}); }

// Every regular file below a folder with its content, by relative path.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) out[fs::relative(it->path(), dir).string()] = FileIO::readTextSync(it->path());
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') cur += c;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// A "#" on the line that is not followed by six hex digits keeps the line's
// "#" codes as they were.
bool oddHash(const std::string& line) {
    for (size_t p = line.find('#'); p != std::string::npos; p = line.find('#', p + 1)) {
        std::string rest = line.substr(p + 1);
        rest.erase(0, rest.find_first_not_of(" \t"));
        if (rest.empty()) continue;
        if (rest.size() < 6) return true;
        for (int i = 0; i < 6; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(rest[i]))) return true;
    }
    return false;
}

// Checks a recoloured stylesheet against its original, literal by literal:
// each moved as modColor says, or kept where the line keeps its colours.
// Returns how many literals moved.
int expectRecoloured(const std::string& before, const std::string& after, const std::string& style,
                     const std::vector<HSLColor>& colours, const std::string& what) {
    const auto a = lines(before), b = lines(after);
    EXPECT_EQ(a.size(), b.size()) << what;
    int moved = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const auto la = ThemeManager::scanColors(a[i]), lb = ThemeManager::scanColors(b[i]);
        EXPECT_EQ(la.size(), lb.size()) << what << " line " << i + 1;
        if (la.size() != lb.size()) return moved;
        const bool kept = i > 0 && (a[i - 1].find("titlebutton") != std::string::npos ||
                                    a[i - 1].find("windowcontrols") != std::string::npos);
        for (size_t k = 0; k < la.size(); ++k) {
            const std::string ta = a[i].substr(la[k].offset, la[k].length);
            const std::string tb = b[i].substr(lb[k].offset, lb[k].length);
            Color ca, cb;
            try {
                ca = ThemeManager::parseColor(ta) | 0xFF000000u;
                cb = ThemeManager::parseColor(tb) | 0xFF000000u;
            } catch (const ThemeManager::FormatError&) {
                continue; // channels with fractions: the unit tests cover them
            }
            const Color want = AdaptiveTheming::modColor(HSLColor::fromColor(ca), style, colours, {}).toColor();
            if (cb == want && want != ca) {
                ++moved;
                continue;
            }
            if (cb == ca && (want == ca || kept || (ta[0] == '#' && oddHash(a[i])))) continue;
            ADD_FAILURE() << what << " line " << i + 1 << ": " << ta << " became " << tb;
        }
    }
    return moved;
}

// A stylesheet as GTK reads it: the file, or for one that imports its
// theme's bundle that text written plain (as a copy holds it).
std::string plainText(const std::string& sheet, const std::string& where) {
    const ThemeStylesheet::Sheet read = ThemeStylesheet::readFileSync(sheet);
    if (!read.packed) return FileIO::readTextSync(sheet);
    ThemeStylesheet::writePlain(read, FileIO::parent(where), FileIO::baseName(where));
    return FileIO::readTextSync(where);
}

class AdaptiveDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        ThemeManager::systemThemesDir = home.at("system");
        FileIO::makeDirs(home.at("system"));
        FileIO::makeDirs(home.at(".themes"));
        home.write(".RuoData/Torvia/data.json", "{}");
        AppData::DataFile = nlohmann::ordered_json::object();
        AdaptiveTheming::cList.clear();
        AdaptiveTheming::customP.clear();
        output({"gsettings", "set", "org.gnome.desktop.interface", "gtk-theme", "Before"});
        output({"dconf", "write", kShellKey, "'Before'"});
        // Wallpaper: 70 % DodgerBlue, 30 % orange.
        magick("-size 70x10 xc:'#1E90FF' -size 30x10 xc:'#FFA500' +append " + home.at("wall.png"));
    }
    void TearDown() override {
        ThemeManager::systemThemesDir = "/usr/share/themes";
        ThemeDt::gtkThemePath = "default";
    }
    void setDarkWallpaper(const std::string& value) {
        // Through dconf, so a value such as "-help" is never read as an option.
        output({"dconf", "write", "/org/gnome/desktop/background/picture-uri-dark", GnomeCmd::variantString(value)});
    }
    void useWallpaper(const std::string& path) {
        // (A copy still being made would come back.)
        runUntilDone(ImageResizer::settled());
        FileIO::removeFile(home.at(".RuoData/compressed/img.jpg"));
        setDarkWallpaper(GnomeCmd::fileUri(path));
    }
    std::string installTheme(const std::string& name, const std::string& where = ".themes") {
        const std::string to = home.at(where + "/" + name);
        copyTree("/usr/share/themes/" + name, to);
        return to;
    }
    std::vector<HSLColor> wallColours() { return {HSLColor::fromColor(0xFF1E90FF), HSLColor::fromColor(0xFFFFA500)}; }

    TempHome home;
};

} // namespace

TEST_F(AdaptiveDesktop, ColourSearchWithRealImageMagick) {
    magick("-size 10x10 xc:'#1E90FF' " + home.at("one.png"));
    magick(home.at("wall.png") + " -depth 16 " + home.at("deep.png"));
    FileIO::makeDirs(home.at("My Pictures"));
    magick(home.at("wall.png") + " '" + home.at("My Pictures/50% off.png") + "'");
    struct Case {
        std::string picture;
        std::vector<Color> colours;
    };
    const Case cases[] = {
        {home.at("wall.png"), {0xFF1E90FF, 0xFFFFA500}},
        {home.at("one.png"), {0xFF1E90FF}},
        {home.at("deep.png"), {0xFF1E90FF, 0xFFFFA500}},
        {home.at("My Pictures/50% off.png"), {0xFF1E90FF, 0xFFFFA500}},
    };
    for (const auto& c : cases) {
        useWallpaper(c.picture);
        auto hsl = runUntilDone(AdaptiveTheming::colorGenerator());
        EXPECT_EQ(AdaptiveTheming::cList, c.colours) << c.picture;
        ASSERT_EQ(hsl.size(), c.colours.size());
        EXPECT_EQ(hsl[0].toColor(), c.colours[0]);
    }
    // The downscaled copy comes first, once it says it was made from the
    // wallpaper; one that does not is passed over.
    FileIO::makeDirs(home.at(".RuoData/compressed"));
    magick("-size 10x10 xc:'#FFA500' " + home.at(".RuoData/compressed/img.jpg").insert(0, "jpg:"));
    runUntilDone(AdaptiveTheming::colorGenerator());
    EXPECT_EQ(AdaptiveTheming::cList, (std::vector<Color>{0xFF1E90FF, 0xFFFFA500}));
    useWallpaper(home.at("one.png"));
    runUntilDone(ImageResizer::reduceImageSizeAndQuality(home.at("one.png"), home.path()));
    runUntilDone(AdaptiveTheming::colorGenerator());
    ASSERT_EQ(AdaptiveTheming::cList.size(), 1u);
    EXPECT_NEAR(HSLColor::fromColor(AdaptiveTheming::cList[0]).hue, 209.6, 1.5);
}

TEST_F(AdaptiveDesktop, ColourSearchWithStandIns) {
    {
        StandIns bin;
        bin.add("notify-send", "printf '%s|' \"$@\" >> \"" + bin.at("notified") + "\"\n");
        // A working "magick": its answer is used and "convert" never runs.
        bin.add("magick", "echo \"$@\" >> \"" + bin.at("magick-args") +
                              "\"\nprintf '      5: (1,2,3) #010203 a\\n      9: (4,5,6) #040506 b\\n'\n");
        bin.add("convert", "echo ran >> \"" + bin.at("convert-ran") + "\"\nexit 1\n");
        useWallpaper(home.at("wall.png"));
        runUntilDone(AdaptiveTheming::colorGenerator());
        EXPECT_EQ(AdaptiveTheming::cList, (std::vector<Color>{0xFF040506, 0xFF010203}));
        // No copy: the wallpaper itself, read at a reduced size.
        EXPECT_EQ(bin.read("magick-args"), "-define jpeg:size=384x384 " + home.at("wall.png") +
                                               " -sample 384x384> -format %c -colorspace SRGB -colors 2 "
                                               "histogram:info:-\n");
        EXPECT_FALSE(fs::exists(bin.at("convert-ran")));
    }

    // A failing "magick": the real "convert" answers.
    StandIns failing;
    failing.add("magick", "echo 'magick: no' >&2\nexit 1\n");
    runUntilDone(AdaptiveTheming::colorGenerator());
    EXPECT_EQ(AdaptiveTheming::cList, (std::vector<Color>{0xFF1E90FF, 0xFFFFA500}));

    // No ImageMagick at all, or a wallpaper setting that is no picture file
    // (an option, a coder prefix, a relative name, a folder): no colours,
    // the notification, and the file never reaches ImageMagick.
    StandIns none;
    none.add("magick", "echo \"$@\" >> \"" + none.at("ran") + "\"\nexit 127\n");
    none.add("convert", "echo \"$@\" >> \"" + none.at("ran") + "\"\nexit 127\n");
    none.add("notify-send", "printf '%s|' \"$@\" >> \"" + none.at("notified") + "\"\n");
    EXPECT_TRUE(runUntilDone(AdaptiveTheming::colorGenerator()).empty());
    EXPECT_TRUE(AdaptiveTheming::cList.empty());
    EXPECT_NE(none.read("notified").find("|--|Info|Image Magick is required for Adaptive Colours!|"),
              std::string::npos);
    FileIO::removeFile(none.at("ran"));
    for (const std::string& value : std::vector<std::string>{"-help", "msl:" + home.at("x.msl"), "wall.png",
                                                             home.path(), home.at("missing.png")}) {
        setDarkWallpaper(value);
        EXPECT_TRUE(runUntilDone(AdaptiveTheming::colorGenerator()).empty()) << value;
    }
    EXPECT_FALSE(fs::exists(none.at("ran")));
}

TEST_F(AdaptiveDesktop, RunsOnRealThemesApplyTheirRecolouredCopies) {
    useWallpaper(home.at("wall.png"));
    // How many literals at least move in each theme (Numix's stylesheets
    // only import a compiled resource, recoloured in its unpacked text; it
    // has no Shell theme).
    const std::pair<std::string, int> themes[] = {{"Arc", 100}, {"Materia", 500}, {"Numix", 100}, {"Yaru", 100}};
    for (const auto& [name, least] : themes) {
        const std::string base = installTheme(name);
        const auto original = snapshot(base);
        ThemeDt::gtkThemePath = base;
        runUntilDone(AdaptiveTheming::genColours("tint"));

        const std::string copy = home.at(".themes/" + name + "-Adaptive");
        EXPECT_EQ(ThemeDt::gtkThemePath, copy);
        EXPECT_EQ(gtkTheme(), "'" + name + "-Adaptive'");
        EXPECT_EQ(output({"dconf", "read", kShellKey}), "'" + name + "-Adaptive'");
        if (FileIO::isDir(base + "/gtk-4.0")) {
            EXPECT_EQ(home.read(".config/gtk-4.0/theme-info.json"), "{\"THEME_NAME\":\"" + name + "-Adaptive\"}");
        } else {
            // No GTK 4 style (Numix): the previous run's copy goes.
            EXPECT_FALSE(home.exists(".config/gtk-4.0")) << name;
        }
        EXPECT_EQ(nlohmann::json::parse(home.read(".RuoData/Torvia/data.json"))["AUTOTHEMECOLOR"], true);

        int moved = 0;
        for (const auto& sheet : AdaptiveTheming::stylesheets(base)) {
            if (!FileIO::exists(sheet)) continue;
            const std::string rel = sheet.substr(base.size());
            moved += expectRecoloured(plainText(sheet, home.at("plain/" + name + rel)),
                                      FileIO::readTextSync(copy + rel), "tint", wallColours(), name + rel);
        }
        EXPECT_GE(moved, least) << name;
        EXPECT_EQ(snapshot(base), original) << name << ": the base theme was written";
    }

    // The other styles on Materia's five stylesheets.
    const std::string base = home.at(".themes/Materia");
    for (const std::string style : {"subtle", "medium", "strong"}) {
        std::vector<std::string> files;
        for (const auto& sheet : AdaptiveTheming::stylesheets(base)) {
            const std::string to = home.at(style + "/" + std::to_string(files.size()) + ".css");
            home.write(style + "/" + std::to_string(files.size()) + ".css", FileIO::readTextSync(sheet));
            files.push_back(to);
        }
        runUntilDone(AdaptiveTheming::generate(files, style, wallColours(), {}));
        int moved = 0;
        for (size_t i = 0; i < files.size(); ++i)
            moved += expectRecoloured(FileIO::readTextSync(AdaptiveTheming::stylesheets(base)[i]),
                                      FileIO::readTextSync(files[i]), style, wallColours(), style + " " + files[i]);
        EXPECT_GT(moved, 500) << style;
    }
}

TEST_F(AdaptiveDesktop, BakingTwiceRebuildsFromTheBaseAndRecoloursExtraFilesAgain) {
    useWallpaper(home.at("wall.png"));
    const std::string base = installTheme("Materia");
    home.write(".themes/Materia/.git/config", "[core]\n");
    home.write(".themes/Materia/.hidden.css", "a { color: #00ff00; }\n");
    home.write(".themes/Materia/gtk-3.0/gtk.css-new", "a { color: #123456; }\n");
    // An extra CSS file (of a theme folder) reached through a link stays a
    // link.
    home.write(".themes/Mine/gtk-3.0/app.css", "a { color: #00ff00; }\n");
    fs::create_symlink(home.at(".themes/Mine/gtk-3.0/app.css"), home.at("app.css"));
    AppData::DataFile["customPaths"] = {home.at("app.css"), home.at("no-such.css")};

    ThemeDt::gtkThemePath = base;
    runUntilDone(AdaptiveTheming::genColours("strong"));
    const std::string copy = home.at(".themes/Materia-Adaptive");
    const std::string first = home.read(".themes/Materia-Adaptive/gtk-3.0/gtk.css");
    const std::string extraOnce = home.read(".themes/Mine/gtk-3.0/app.css");
    EXPECT_FALSE(fs::exists(copy + "/.git"));
    EXPECT_FALSE(fs::exists(copy + "/.hidden.css"));
    EXPECT_FALSE(fs::exists(copy + "/gtk-3.0/gtk.css-new"));
    EXPECT_NE(extraOnce, "a { color: #00ff00; }\n");
    EXPECT_TRUE(fs::is_symlink(home.at("app.css")));
    EXPECT_EQ(AdaptiveTheming::customP, (std::vector<std::string>{home.at("app.css"), home.at("no-such.css")}));

    runUntilDone(AdaptiveTheming::genColours("strong"));
    EXPECT_EQ(ThemeDt::gtkThemePath, copy);
    EXPECT_EQ(gtkTheme(), "'Materia-Adaptive'");
    EXPECT_EQ(home.read(".themes/Materia-Adaptive/gtk-3.0/gtk.css"), first) << "rebuilt from the base";
    EXPECT_NE(home.read(".themes/Mine/gtk-3.0/app.css"), extraOnce) << "extra files build up";
    EXPECT_TRUE(fs::is_symlink(home.at("app.css")));
}

// The extra files are recoloured only when they are stylesheets of the
// user's theme folders: a shell's start-up file or a stylesheet elsewhere
// (listed by a settings document from another computer) keeps its bytes,
// CRLF line ends and all. A stylesheet with one literal that cannot be read
// is named and left as it is; the run goes on and applies the copy.
TEST_F(AdaptiveDesktop, OnlyStylesheetsOfTheThemeFoldersAreRecolouredAndABadOneIsSkipped) {
    useWallpaper(home.at("wall.png"));
    ThemeDt::gtkThemePath = installTheme("Materia");
    const std::string bashrc = "export PS1='\\[#ffffff\\]'\r\n# colour #ffffff\r\n";
    home.write(".bashrc", bashrc);
    home.write("Documents/site.css", "a { color: #00ff00; }\n");
    home.write(".themes/Mine/gtk-3.0/good.css", "a { color: #00ff00; }\n");
    home.write(".local/share/themes/Other/gnome-shell/extra.css", "a { color: #00ff00; }\n");
    const std::string bad = "a { color: #00ff00; }\nb { color: rgb(10%, 2, 3); }\n";
    home.write(".themes/Mine/gtk-3.0/bad.css", bad);
    fs::create_symlink(home.at("Documents/site.css"), home.at(".themes/Mine/gtk-3.0/outside.css"));
    AppData::DataFile["customPaths"] = {home.at(".bashrc"),
                                        home.at("Documents/site.css"),
                                        home.at(".themes/Mine/gtk-3.0/outside.css"),
                                        home.at(".themes/Mine/gtk-3.0/bad.css"),
                                        home.at(".themes/Mine/gtk-3.0/good.css"),
                                        home.at(".local/share/themes/Other/gnome-shell/extra.css")};
    testing::internal::CaptureStdout();
    runUntilDone(AdaptiveTheming::genColours("strong"));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(home.read(".bashrc"), bashrc);
    EXPECT_EQ(home.read("Documents/site.css"), "a { color: #00ff00; }\n");
    EXPECT_EQ(home.read(".themes/Mine/gtk-3.0/bad.css"), bad);
    EXPECT_NE(printed.find(home.at(".themes/Mine/gtk-3.0/bad.css")), std::string::npos) << printed;
    EXPECT_NE(home.read(".themes/Mine/gtk-3.0/good.css"), "a { color: #00ff00; }\n");
    EXPECT_NE(home.read(".local/share/themes/Other/gnome-shell/extra.css"), "a { color: #00ff00; }\n");
    EXPECT_EQ(gtkTheme(), "'Materia-Adaptive'");
    EXPECT_EQ(AppData::DataFile["AUTOTHEMECOLOR"], true);
}

// The downscaled copy records the picture it was made from. A wallpaper
// changed outside the program (the same file rewritten, or another one set
// through gsettings) makes it stale: the colours and the settings page's
// picture come from the wallpaper itself, read at a reduced size, and a new
// copy is made for the next reader.
TEST_F(AdaptiveDesktop, AStaleCopyIsPassedOverAndMadeAgain) {
    useWallpaper(home.at("wall.png"));
    runUntilDone(ImageResizer::reduceImageSizeAndQuality(home.at("wall.png"), home.path()));
    ASSERT_TRUE(ImageResizer::copyIsOf(home.at("wall.png"), home.path()));
    const std::string histogramLines = "printf '      9: (4,5,6) #040506 b\\n      5: (1,2,3) #010203 a\\n'\n";
    {
        StandIns bin;
        bin.add("magick", "echo \"$@\" >> \"" + bin.at("magick-args") + "\"\n" + histogramLines);
        runUntilDone(AdaptiveTheming::colorGenerator());
        EXPECT_EQ(bin.read("magick-args"),
                  home.at(".RuoData/compressed/img.jpg") + " -format %c -colorspace SRGB -colors 2 histogram:info:-\n");
    }
    // GNOME Settings sets another picture: the copy is of the old one. The
    // colours are the new wallpaper's, and a copy of it follows.
    magick("-size 60x10 xc:'#2E8B57' -size 40x10 xc:'#DC143C' +append " + home.at("green.png"));
    setDarkWallpaper(GnomeCmd::fileUri(home.at("green.png")));
    EXPECT_FALSE(ImageResizer::copyIsOf(home.at("green.png"), home.path()));
    runUntilDone(AdaptiveTheming::colorGenerator());
    EXPECT_EQ(AdaptiveTheming::cList, (std::vector<Color>{0xFF2E8B57, 0xFFDC143C}));
    runUntilDone(ImageResizer::settled());
    EXPECT_TRUE(ImageResizer::copyIsOf(home.at("green.png"), home.path()));
    // The same file rewritten in place (a newer modification time): read
    // itself, at a reduced size, until its new copy is there.
    magick("-size 100x10 xc:'#FFA500' " + home.at("green.png"));
    fs::last_write_time(home.at("green.png"), fs::last_write_time(home.at("green.png")) + std::chrono::seconds(2));
    EXPECT_FALSE(ImageResizer::copyIsOf(home.at("green.png"), home.path()));
    {
        StandIns bin;
        bin.add("magick", "echo \"$@\" >> \"" + bin.at("magick-args") + "\"\n" + histogramLines);
        runUntilDone(AdaptiveTheming::colorGenerator());
        EXPECT_EQ(bin.read("magick-args"), "-define jpeg:size=384x384 " + home.at("green.png") +
                                               " -sample 384x384> -format %c -colorspace SRGB -colors 2 "
                                               "histogram:info:-\n");
    }
    runUntilDone(ImageResizer::settled());
    EXPECT_TRUE(ImageResizer::copyIsOf(home.at("green.png"), home.path()));
}

// "Image Magick is required for Adaptive Colours!" only when it is missing;
// a wallpaper it cannot decode is named in a message of its own: a file
// that is no picture, or a picture beyond ImageMagick's limits (Debian's
// policy refuses a side over 16K pixels; gdk-pixbuf shows it all the same).
TEST_F(AdaptiveDesktop, AnUndecodableWallpaperIsNamed) {
    home.write("broken.jpg", "this is no picture");
    // A 17000 x 40 PNG, written by hand: ImageMagick will not make it.
    const std::string wide = home.at("wide.png");
    ASSERT_EQ(
        run({"/usr/bin/python3", "-c",
             "import struct,sys,zlib\n"
             "w,h=17000,40\n"
             "c=lambda t,d:struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
             "raw=b''.join(b'\\0'+b'\\x2e\\x8b\\x57'*w for _ in range(h))\n"
             "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack('>IIBBBBB',w,h,8,2,0,0,0))"
             "+c(b'IDAT',zlib.compress(raw))+c(b'IEND',b''))\n",
             wide})
            .status,
        0);
    ASSERT_EQ(ImageCodec::decodeFileToBox(wide, 64, 64, ImageFit::Contain).width(), 64);
    const struct {
        std::string picture;
        bool imageMagick;
        std::string says;
    } cases[] = {
        {home.at("broken.jpg"), true, AdaptiveTheming::undecodableText(home.at("broken.jpg"))},
        {wide, true, AdaptiveTheming::undecodableText(wide)},
        {home.at("wall.png"), false, AdaptiveTheming::magickMissing},
        {home.at("broken.jpg"), false, AdaptiveTheming::magickMissing},
    };
    for (const auto& c : cases) {
        StandIns bin;
        bin.add("notify-send", "printf '%s|' \"$@\" >> \"" + bin.at("notified") + "\"\n");
        // Not there: what a shell says of a program it cannot find.
        if (!c.imageMagick)
            for (const char* name : {"magick", "convert"}) bin.add(name, "exit 127\n");
        useWallpaper(c.picture);
        EXPECT_TRUE(runUntilDone(AdaptiveTheming::colorGenerator()).empty()) << c.picture;
        const std::string notified = bin.read("notified");
        EXPECT_NE(notified.find("|" + c.says + "|"), std::string::npos) << c.picture << ": " << notified;
        const std::string other =
            c.imageMagick ? std::string(AdaptiveTheming::magickMissing) : AdaptiveTheming::undecodableText(c.picture);
        EXPECT_EQ(notified.find(other), std::string::npos) << c.picture << ": " << notified;
    }
}

TEST_F(AdaptiveDesktop, SystemThemesAreNeverWritten) {
    useWallpaper(home.at("wall.png"));
    const std::string system = home.at("system/Yaru");
    copyTree("/usr/share/themes/Yaru", system);
    // A user theme whose Shell folder is a link into the system theme.
    home.write(".themes/Linked/gtk-3.0/gtk.css", "a { color: #00ff00; }\n");
    fs::create_symlink("/usr/share/themes/Yaru/gnome-shell", home.at(".themes/Linked/gnome-shell"));
    const auto before = snapshot(home.at("system"));
    const auto systemBefore = snapshot("/usr/share/gnome-shell/theme/Yaru");

    ThemeDt::gtkThemePath = system;
    runUntilDone(AdaptiveTheming::genColours("tint"));
    EXPECT_EQ(ThemeDt::gtkThemePath, home.at(".themes/Yaru-Adaptive"));
    EXPECT_EQ(gtkTheme(), "'Yaru-Adaptive'");
    EXPECT_TRUE(FileIO::exists(home.at(".themes/Yaru-Adaptive/gnome-shell/gnome-shell.css")));
    // Again: the copy's base is found in the system folder.
    runUntilDone(AdaptiveTheming::genColours("tint"));
    EXPECT_EQ(gtkTheme(), "'Yaru-Adaptive'");

    ThemeDt::gtkThemePath = home.at(".themes/Linked");
    runUntilDone(AdaptiveTheming::genColours("strong"));
    const std::string shell = home.at(".themes/Linked-Adaptive/gnome-shell");
    EXPECT_FALSE(fs::is_symlink(shell));
    EXPECT_NE(FileIO::readTextSync(shell + "/gnome-shell.css"), before.at("Yaru/gnome-shell/gnome-shell.css"));
    EXPECT_EQ(snapshot(home.at("system")), before);
    EXPECT_EQ(snapshot("/usr/share/gnome-shell/theme/Yaru"), systemBefore);
    EXPECT_EQ(entries(home.at("system")), (std::vector<std::string>{"Yaru"}));
}

// The bake of every theme of the link table: the copy holds content of its
// own (Yaru's Shell part as the system ships it, the icon folder a link led
// to), never a link that leads nowhere nor the rest of the disk, and the
// base stays byte for byte what it was.
TEST_F(AdaptiveDesktop, LinkTableBakes) {
    const auto table = torvia::test::makeLinkTable(home);
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        const auto before = torvia::test::treeDigest(c.folder);
        ThemeDt::gtkThemePath = c.folder;
        const std::string copy = runUntilDone(AdaptiveTheming::bakeTheme());
        EXPECT_EQ(copy, home.at(".themes/" + FileIO::baseName(c.folder) + "-Adaptive"));
        for (const auto& f : c.files) EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy + "/" + f))) << f;
        for (const auto& l : c.leftOut) EXPECT_FALSE(fs::exists(fs::symlink_status(copy + "/" + l))) << l;
        EXPECT_EQ(torvia::test::badLinks(copy), std::vector<std::string>{});
        EXPECT_EQ(torvia::test::treeDigest(c.folder), before);
    }
}

TEST_F(AdaptiveDesktop, RunsWithoutAThemeFolderChangeNothing) {
    useWallpaper(home.at("wall.png"));
    for (const std::string current : {"default", "Arc", "/nowhere/Arc", ""}) {
        ThemeDt::gtkThemePath = current;
        EXPECT_THROW(runUntilDone(AdaptiveTheming::genColours("tint")), AdaptiveRefusal) << current;
        EXPECT_TRUE(entries(home.at(".themes")).empty()) << current;
        EXPECT_EQ(gtkTheme(), "'Before'");
        EXPECT_FALSE(AppData::DataFile.contains("AUTOTHEMECOLOR"));
    }
    // A copy whose base is gone: the desktop goes back to the base name first.
    ThemeDt::gtkThemePath = home.at(".themes/Gone-Adaptive");
    try {
        runUntilDone(AdaptiveTheming::genColours("tint"));
        ADD_FAILURE() << "no failure";
    } catch (const AdaptiveRefusal& e) {
        EXPECT_STREQ(e.what(), "i dunno wat to do bro... sorie");
    }
    EXPECT_EQ(gtkTheme(), "'Gone'");
    EXPECT_TRUE(entries(home.at(".themes")).empty());
    EXPECT_FALSE(AdaptiveTheming::running());
}

// One run at a time; a request made while a run goes runs once it has
// ended, and of several such requests only the newest: two quick wallpaper
// changes leave the theme in the second wallpaper's colours.
TEST_F(AdaptiveDesktop, OneRunAtATimeAndTheNewestRequestRunsNext) {
    useWallpaper(home.at("wall.png"));
    ThemeDt::gtkThemePath = installTheme("Arc");
    int starts = 0;
    bool wasRunning = false;
    auto counting = AdaptiveTheming::runningChanged.connect([&] {
        if (AdaptiveTheming::running() && !wasRunning) ++starts;
        wasRunning = AdaptiveTheming::running();
    });
    int done = 0;
    auto request = [&done](std::string style) -> Task<void> {
        co_await AdaptiveTheming::genColours(std::move(style), AdaptiveAdjustments{});
        ++done;
    };
    spawn(request("tint"));
    ASSERT_TRUE(AdaptiveTheming::running());
    // The wallpaper changes twice while the first run goes.
    magick("-size 60x10 xc:'#2E8B57' -size 40x10 xc:'#DC143C' +append " + home.at("second.png"));
    useWallpaper(home.at("second.png"));
    spawn(request("strong"));
    spawn(request("tint"));
    ASSERT_TRUE(runUntilDone([&]() -> Task<bool> {
        for (int i = 0; i < 1200 && done < 3; ++i) co_await sleepMs(50);
        co_return done == 3;
    }()));
    counting.disconnect();
    EXPECT_FALSE(AdaptiveTheming::running());
    // The first run and the newest request: the one between gave way.
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(AdaptiveTheming::cList, (std::vector<Color>{0xFF2E8B57, 0xFFDC143C}));
    EXPECT_EQ(gtkTheme(), "'Arc-Adaptive'");
    // The copy's literals moved towards the second wallpaper's colours.
    const std::string css = FileIO::readTextSync(home.at(".themes/Arc-Adaptive/gnome-shell/gnome-shell.css"));
    const std::string base = FileIO::readTextSync(home.at(".themes/Arc/gnome-shell/gnome-shell.css"));
    EXPECT_GT(expectRecoloured(base, css, "tint", {HSLColor::fromColor(0xFF2E8B57), HSLColor::fromColor(0xFFDC143C)},
                               "gnome-shell.css"),
              100);
}

TEST_F(AdaptiveDesktop, AThemeWithNothingToRecolourSaysSo) {
    // Its GTK stylesheet names no colour, and its bundle is no bundle: the
    // run ends as before, and the user is told the GTK apps keep their look.
    StandIns bin;
    bin.add("notify-send", "printf '%s|' \"$@\" >> \"" + bin.at("notified") + "\"\n");
    useWallpaper(home.at("wall.png"));
    home.write(".themes/Bare/gtk-3.0/gtk.css",
               "@import url(\"resource:///org/bare/gtk.css\");\nwindow { margin: 0; }\n");
    home.write(".themes/Bare/gtk-3.0/gtk.gresource", "not a bundle");
    ThemeDt::gtkThemePath = home.at(".themes/Bare");
    runUntilDone(AdaptiveTheming::genColours("tint"));
    EXPECT_EQ(gtkTheme(), "'Bare-Adaptive'");
    EXPECT_NE(bin.read("notified").find("|Info|" + AdaptiveTheming::nothingRecolouredText("Bare-Adaptive") + "|"),
              std::string::npos)
        << bin.read("notified");

    // A theme with colours says nothing.
    FileIO::removeFile(bin.at("notified"));
    home.write(".themes/Coloured/gtk-3.0/gtk.css", "window { background-color: #336699; }\n");
    ThemeDt::gtkThemePath = home.at(".themes/Coloured");
    runUntilDone(AdaptiveTheming::genColours("tint"));
    EXPECT_FALSE(fs::exists(bin.at("notified")));
}
