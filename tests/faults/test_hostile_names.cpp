// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile names for themes, icon themes, theme packs, extensions and custom
// scripts: a quote, a double quote, a command substitution, a leading "-",
// a line break, "..", and a name of 255 bytes. Every command the program
// runs goes through stand-ins on PATH that record its arguments and then run
// the real program (in a private desktop session: real gsettings and
// dconf). No name may become an option of a command, a path handed to a
// command may never leave its folder through "..", a name reaches a
// GSettings or dconf value only as one whole GVariant string, a shell script
// never holds a name in its text, and no command substitution ever runs.
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeDt.hpp"
#include "core/ThemeManager.hpp"
#include "maintenance/scriptsui/ExecuteScript.hpp"
#include "platform/FileIO.hpp"
#include "stores/PackageCopy.hpp"
#include "support/MainLoop.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"
#include "theming/adaptive/AdaptiveTheming.hpp"
#include "theming/newtheme/NewThemeLogic.hpp"
#include "theming/packs/PThemes.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace torvia;
using torvia::test::TempHome;

namespace {

const std::string kLong(255, 'n');
// Every hostile name; the ones a folder can carry (not "..") are made as
// folders too.
const std::vector<std::string> kNames = {"it's", "say \"hi\"", "$(touch pwned)", "-rf-evil", "two\nlines", "..", kLong};

bool folderName(const std::string& n) { return n != ".."; }

// The programs the program runs, each replaced by a recording stand-in.
const char* const kPrograms[] = {"gsettings",  "dconf",       "cp",      "rm",      "mv",
                                 "chmod",      "bash",        "zip",     "unzip",   "tar",
                                 "git",        "wget",        "curl",    "convert", "gnome-extensions",
                                 "busctl",     "notify-send", "flatpak", "sudo",    "gresource",
                                 "gnome-shell"};

class Recorder {
public:
    explicit Recorder(const std::string& dir) : bin_(dir + "/bin"), log_(dir + "/commands.log") {
        FileIO::makeDirs(bin_);
        for (const char* p : kPrograms) {
            gchar* real = g_find_program_in_path(p);
            if (!real) continue;
            const std::string script = "#!/bin/bash\nprintf '%s\\0' $'\\036'" + std::string(p) + " \"$@\" >> '" + log_ +
                                       "'\nexec '" + real + "' \"$@\"\n";
            g_free(real);
            FileIO::writeTextSync(bin_ + "/" + p, script);
            g_chmod((bin_ + "/" + p).c_str(), 0755);
        }
        const char* path = g_getenv("PATH");
        g_setenv("PATH", (bin_ + ":" + (path ? path : "/usr/bin:/bin")).c_str(), TRUE);
    }
    // Every command recorded so far, as argument vectors.
    std::vector<std::vector<std::string>> commands() const {
        std::vector<std::vector<std::string>> out;
        std::string text;
        try {
            text = FileIO::readTextSync(log_);
        } catch (const FileError&) {
            return out;
        }
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
            std::string arg = text.substr(start, end - start);
            if (!arg.empty() && arg[0] == '\036') out.push_back({arg.substr(1)});
            else if (!out.empty()) out.back().push_back(std::move(arg));
        }
        return out;
    }

private:
    std::string bin_, log_;
};

std::string shown(const std::vector<std::string>& argv) {
    std::string s;
    for (const auto& a : argv) {
        gchar* q = g_strescape(a.c_str(), nullptr);
        s += std::string(s.empty() ? "" : " ") + "[" + q + "]";
        g_free(q);
    }
    return s;
}

bool hasDotDotSegment(const std::string& path) {
    std::istringstream in(path);
    for (std::string seg; std::getline(in, seg, '/');)
        if (seg == "..") return true;
    return false;
}

// The rules every recorded command must keep; the broken ones, described.
std::vector<std::string> violations(const std::vector<std::vector<std::string>>& commands) {
    std::vector<std::string> out;
    for (const auto& argv : commands) {
        const std::string& prog = argv[0];
        std::size_t optionsEnd = argv.size();
        for (std::size_t i = 1; i < argv.size(); ++i)
            if (argv[i] == "--") {
                optionsEnd = i;
                break;
            }
        if (prog == "bash" && argv.size() > 2 && argv[1] == "-c") {
            optionsEnd = 3; // what follows the script is its positional parameters
            for (const auto& n : kNames)
                if (argv[2].find(n) != std::string::npos && n != "..")
                    out.push_back("a name inside a shell script: " + shown(argv));
        }
        for (std::size_t i = 1; i < argv.size(); ++i) {
            const std::string& a = argv[i];
            for (const auto& n : kNames) {
                if (a.find(n) == std::string::npos) continue;
                if (i < optionsEnd && !a.empty() && a[0] == '-') out.push_back("a name as an option: " + shown(argv));
                if (a.find('/') != std::string::npos && hasDotDotSegment(a))
                    out.push_back("a path leaving its folder: " + shown(argv));
            }
        }
        // gsettings set SCHEMA KEY VALUE, dconf write KEY VALUE: one GVariant.
        const bool gset = prog == "gsettings" && argv.size() == 5 && argv[1] == "set";
        const bool dwrite = prog == "dconf" && argv.size() == 4 && argv[1] == "write";
        if (gset || dwrite) {
            GVariant* v = g_variant_parse(nullptr, argv.back().c_str(), nullptr, nullptr, nullptr);
            if (!v) out.push_back("a value that is no GVariant: " + shown(argv));
            if (v) g_variant_unref(v);
        }
    }
    return out;
}

// A theme folder with the parts the appliers and copies use.
void makeTheme(const TempHome& h, const std::string& folder) {
    h.write(folder + "/index.theme", "[Desktop Entry]\nName=x\n");
    h.write(folder + "/gtk-3.0/gtk.css", "window { background-color: #1967d2; }\n");
    h.write(folder + "/gtk-4.0/gtk.css", "window { background-color: #1967d2; }\n");
    h.write(folder + "/gnome-shell/gnome-shell.css", "stage { color: #ffffff; }\n");
}

// No command substitution ran anywhere the program could have run one.
void expectNothingInjected(const std::string& home) {
    for (const DirEntry& e : FileIO::listTree(home)) EXPECT_NE(e.name, "pwned") << e.path;
    EXPECT_FALSE(FileIO::exists("pwned"));
}

} // namespace

class HostileNames : public ::testing::Test {
protected:
    void SetUp() override {
        SystemInfo::homeDir = home.path();
        AppData::DataFile = nlohmann::ordered_json::object();
    }
    void TearDown() override {
        const auto commands = recorder.commands();
        for (const auto& v : violations(commands)) ADD_FAILURE() << v;
        expectNothingInjected(home.path());
        std::cout << commands.size() << " commands recorded, " << kNames.size() << " names tried" << std::endl;
    }
    TempHome home;
    Recorder recorder{home.path()};
};

TEST_F(HostileNames, ThemesAppliedCopiedBakedAndMade) {
    makeTheme(home, ".themes/Base");
    for (const std::string& n : kNames) {
        SCOPED_TRACE(n);
        runUntilDone(ThemeDt::setGTK3(n));
        runUntilDone(ThemeDt::setShell(n));
        if (!folderName(n)) continue;
        makeTheme(home, "downloads/" + n);
        EXPECT_EQ(failureText(PackageCopy::copy(home.at("downloads/" + n), home.at(".themes"))), "");
        EXPECT_TRUE(FileIO::isDir(home.at(".themes/" + n + "/gtk-3.0")));
        runUntilDone(ThemeDt::setGTK4(home.at(".themes/" + n)));
        ThemeDt::gtkThemePath = home.at(".themes/" + n);
        const std::string bake = failureText(AdaptiveTheming::bakeTheme());
        if (n == kLong) EXPECT_NE(bake, ""); // the copy's name would be too long: an error, nothing else
        else EXPECT_EQ(bake, "");
    }
    // Names typed for a new theme: those that are one folder name become one.
    for (const std::string& n : kNames) {
        SCOPED_TRACE(n);
        NewThemeLogic::Choices c;
        c.name = n + "-new";
        c.modOf = home.at(".themes/Base");
        const std::string failure = failureText(NewThemeLogic::generateTheme(home.path(), c));
        if (n == ".." || n == kLong) EXPECT_NE(failure, "");
        else EXPECT_TRUE(FileIO::isDir(home.at(".themes/" + c.name + "/gtk-3.0"))) << failure;
    }
    EXPECT_EQ(failureText(NewThemeLogic::generateTheme(home.path(), {"..", home.at(".themes/Base")})),
              NewThemeLogic::badNameMessage);
    EXPECT_EQ(failureText(NewThemeLogic::generateTheme(home.path(), {"../escaped", home.at(".themes/Base")})),
              NewThemeLogic::badNameMessage);
    EXPECT_FALSE(FileIO::exists(home.at("escaped")));
}

TEST_F(HostileNames, IconThemesApplied) {
    for (const std::string& n : kNames) {
        if (folderName(n)) home.write(".icons/" + n + "/index.theme", "[Icon Theme]\nName=x\n");
        ThemeDt::setIcon(n);
    }
    // The icon theme is set without waiting: wait for every run.
    EXPECT_TRUE(test::waitFor([&] {
        int sets = 0;
        for (const auto& argv : recorder.commands())
            if (argv[0] == "gsettings" && argv.size() > 1 && argv[1] == "set") ++sets;
        return sets == static_cast<int>(kNames.size());
    }));
    runUntilDone(AppData::settled());
}

TEST_F(HostileNames, PackFoldersAreNeverTakenForPacks) {
    for (const std::string& n : kNames)
        if (folderName(n)) home.write("KX/" + n + "/tv.json", "{\"name\":\"x\",\"apply\":\"touch pwned\"}");
    home.write("KX/UID9-" + kLong.substr(0, 200) + "/tv.json", "{\"apply\":\"touch pwned\"}");
    runUntilDone(PThemes::populatePThemes());
    EXPECT_TRUE(PThemes::themeMap.empty());
    EXPECT_EQ(recorder.commands().size(), 0u) << "the listing of packs runs nothing";
}

TEST_F(HostileNames, ExtensionUuidsAreRefused) {
    for (const std::string& n : kNames) {
        SCOPED_TRACE(n);
        for (const std::string& uuid : {n, n + "@example.com"}) {
            EXPECT_NE(failureText(ThemeManager::extensionInstaller(uuid)), "") << "installed \"" << uuid << "\"";
        }
    }
    for (const auto& argv : recorder.commands())
        EXPECT_NE(argv[0], "busctl") << "an install was asked for: " << shown(argv);
}

TEST_F(HostileNames, ScriptsRunFromTheirOwnFolders) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    std::vector<std::string> folders;
    for (const std::string& n : kNames) {
        if (!folderName(n)) continue;
        const std::string file = (n == kLong ? n.substr(0, 240) : n) + ".sh";
        const std::string folder = "scripts/" + n;
        home.write(folder + "/" + file, "#!/bin/bash\npwd > \"$0.ran\"\n");
        entries.push_back({{"name", n}, {"location", home.at(folder + "/" + file)}, {"run", true}});
        folders.push_back(home.at(folder + "/" + file));
    }
    AppData::DataFile["CUSTOMSCRIPTS"] = entries;
    runUntilDone(ExecuteScript::execute());
    for (const std::string& script : folders) {
        SCOPED_TRACE(script);
        // The script's shell makes the file before pwd writes its line: wait
        // for the whole line.
        std::string ranIn;
        EXPECT_TRUE(test::waitFor([&] {
            ranIn = FileIO::exists(script + ".ran") ? FileIO::readTextSync(script + ".ran") : "";
            return !ranIn.empty() && ranIn.back() == '\n';
        }));
        EXPECT_EQ(ranIn, FileIO::parent(script) + "\n");
    }
}

// The rules themselves catch each fault they are there for.
TEST(HostileNameRules, EachFaultIsCaught) {
    const std::vector<std::vector<std::string>> bad = {
        {"cp", "-r", "-rf-evil", "/home/x/.themes"},
        {"rm", "-rf", "--", "/home/x/.themes/../it's"},
        {"bash", "-c", "cd '$(touch pwned)' && ./run"},
        {"gsettings", "set", "org.gnome.desktop.interface", "gtk-theme", "it's"},
    };
    for (const auto& argv : bad) EXPECT_FALSE(violations({argv}).empty()) << shown(argv);
    const std::vector<std::vector<std::string>> good = {
        {"cp", "-r", "--", "-rf-evil", "/home/x/.themes"},
        {"bash", "-c", "cd -- \"$1\" && \"$2\"", "torvia-script", "/home/x/$(touch pwned)", "/home/x/-rf-evil.sh"},
        {"gsettings", "set", "org.gnome.desktop.interface", "gtk-theme", "\"it's\""},
    };
    for (const auto& argv : good) EXPECT_EQ(violations({argv}).size(), 0u) << shown(argv);
}
