// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own write paths in a loop, for kill_during_writes.sh, which
// kills it at random moments and checks every file after each kill:
//   fault-writer setup HOME   the two whole versions of the edited stylesheet
//                             (HOME/expected/old.css and new.css)
//   fault-writer loop HOME    round after round, until killed: a settings
//                             write, a colour edit applied over the theme's
//                             stylesheet, a backup into HOME/Backups
// Each step prints "<step> <round>" before it starts and "<step>-done
// <round>" once it ended, flushed at once, so the script knows which
// versions a file may hold.
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "core/ThemeManager.hpp"
#include "maintenance/config/BackUpRunner.hpp"
#include "platform/FileIO.hpp"
#include "support/RunUntilDone.hpp"
#include "theming/editor/ChangeColorsState.hpp"

#include <algorithm>
#include <iostream>
#include <string>

using namespace torvia;

namespace {

// The colour the edit flips, and the one it becomes: absent from the
// stylesheet, so that the flip back gives the old text byte for byte.
constexpr Color kFrom = 0xff1967d2u;
constexpr Color kTo = 0xff123457u;

std::string stylesheet(const std::string& home) { return home + "/.themes/Materia/gtk-3.0/gtk.css"; }

// A settings document whose size depends on the round: a torn write shows
// as a wrong length.
std::string padFor(long long round) {
    return std::string(20000 + static_cast<std::size_t>(round % 7) * 1000, char('a' + round % 26));
}

void say(const std::string& step, long long round) { std::cout << step << ' ' << round << std::endl; }

Task<void> flipColour(std::string css) {
    ChangeColorsState state(css, false, true);
    state.load();
    auto at = std::find(state.colours.begin(), state.colours.end(), kFrom);
    Color to = kTo;
    if (at == state.colours.end()) {
        at = std::find(state.colours.begin(), state.colours.end(), kTo);
        to = kFrom;
    }
    if (at == state.colours.end()) throw std::runtime_error("neither colour is in " + css);
    state.selectedIndex = static_cast<int>(at - state.colours.begin());
    auto failure = co_await state.changeColor(to);
    if (failure) throw std::runtime_error(*failure);
    if (!state.moveWorkingCopy()) throw std::runtime_error("no working copy of " + css);
}

Task<void> loop(std::string home) {
    co_await AppData::fetchDataFile();
    co_await AppData::settled();
    long long round = AppData::intSetting("faultRound");
    const std::string css = stylesheet(home);
    std::cout << "ready" << std::endl;
    for (;;) {
        ++round;
        say("settings", round);
        AppData::DataFile["faultRound"] = round;
        AppData::DataFile["faultPad"] = padFor(round);
        co_await AppData::writeDataFile();
        say("settings-done", round);

        say("colour", round);
        co_await flipColour(css);
        say("colour-done", round);

        say("backup", round);
        nlohmann::ordered_json selection = {{"theme", true}};
        co_await BackUpRunner::run(home, selection, home + "/Backups");
        say("backup-done", round);
    }
}

void setup(const std::string& home) {
    const std::string text = FileIO::readTextSync(stylesheet(home));
    const auto colours = ThemeManager::parseColors(text);
    if (std::find(colours.begin(), colours.end(), kFrom) == colours.end() ||
        std::find(colours.begin(), colours.end(), kTo) != colours.end())
        throw std::runtime_error("the stylesheet does not suit the test");
    const std::string flipped = ThemeManager::replaceColors(text, {{kFrom, kTo}});
    if (ThemeManager::replaceColors(flipped, {{kTo, kFrom}}) != text)
        throw std::runtime_error("the flip does not go back to the same text");
    FileIO::makeDirs(home + "/expected");
    FileIO::writeTextSync(home + "/expected/old.css", text);
    FileIO::writeTextSync(home + "/expected/new.css", flipped);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fault-writer setup|loop HOME" << std::endl;
        return 2;
    }
    const std::string mode = argv[1], home = argv[2];
    SystemInfo::homeDir = home;
    try {
        if (mode == "setup") setup(home);
        else runUntilDone(loop(home));
    } catch (const std::exception& e) {
        std::cerr << "fault-writer: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
