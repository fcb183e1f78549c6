// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/newtheme/NewThemeLogic.hpp"

#include "core/Text.hpp"
#include "platform/FileIO.hpp"
#include "platform/TreeCopy.hpp"
#include "theming/appearances/AppearancesLogic.hpp"

#include <filesystem>
#include <stdexcept>

namespace torvia {

// A part left at this value keeps the base theme's copy; generateTheme skips it.
const std::string NewThemeLogic::notSet = "Not Set";
const std::string NewThemeLogic::existsMessage = "A theme with the same name already exists. Try a different name.";
const std::string NewThemeLogic::badNameMessage =
    "A theme name is one folder name: not empty, without \"/\", and not starting with \".\".";

std::optional<std::string> NewThemeLogic::nameRefusal(const std::string& home, const std::string& name) {
    // Returns no value when the name is accepted.
    if (!AppearancesLogic::isSingleSegment(name) || name[0] == '.') return badNameMessage;
    // Anything of that name counts, a dangling link too.
    std::error_code ec;
    // Errors land in ec. A path that cannot be examined gives a status that is neither existing
    // nor a link, so the name passes this check.
    const auto status = std::filesystem::symlink_status(home + "/.themes/" + name, ec);
    if (std::filesystem::exists(status) || std::filesystem::is_symlink(status)) return existsMessage;
    return std::nullopt;
}

// For example, a base folder named Adwaita gives "Adwaita-MOD".
std::string NewThemeLogic::proposedName(const std::string& baseThemePath) {
    return text::lastSegment(baseThemePath) + "-MOD";
}

// Keeps themeList's order. A folder is kept only when its support record has every key present and
// true. Folders with no record are dropped, and with keys empty every folder that has a record is
// kept.
std::vector<std::string> NewThemeLogic::themesMarking(const std::vector<std::string>& themeList,
                                                      const std::map<std::string, ThemeManager::SupportRecord>& support,
                                                      const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    for (const auto& folder : themeList) {
        auto entry = support.find(folder);
        if (entry == support.end()) continue;
        bool all = true;
        for (const auto& key : keys) {
            auto flag = entry->second.find(key);
            all = all && flag != entry->second.end() && flag->second;
        }
        if (all) out.push_back(folder);
    }
    return out;
}

Task<void> NewThemeLogic::generateTheme(std::string home, Choices choices) {
    const std::string themes = home + "/.themes";
    if (!FileIO::isDir(themes)) FileIO::makeDirs(themes);
    // The name is checked after ~/.themes exists, and a refusal is thrown as std::runtime_error
    // carrying the message text.
    if (auto refusal = nameRefusal(home, choices.name)) throw std::runtime_error(*refusal);
    const std::string target = themes + "/" + choices.name;
    // The copy holds the base's content, never a link to it: the parts
    // replaced below must never be the base's own.
    TreeCopy::printLeftOut("New theme", co_await TreeCopy::copy(choices.modOf, target));
    for (const auto& [part, field] : {std::pair<std::string, std::string>{"gtk-3.0", choices.gtk3},
                                      {"gtk-4.0", choices.gtk4},
                                      {"gnome-shell", choices.shell}}) {
        const std::string mine = target + "/" + part;
        // Skipped when no theme was chosen for the part, or when the copy has no such folder; a
        // dangling link counts as present.
        if (field == notSet || !(FileIO::exists(mine) || FileIO::isLink(mine))) continue;
        // The part is made beside the old one and takes its place only when
        // complete; a link there is replaced, never followed.
        const std::string fresh = target + "/." + part + ".new";
        // Clears anything left at that path by an earlier run that stopped part way.
        FileIO::removeTree(fresh);
        TreeCopy::printLeftOut("New theme", co_await TreeCopy::copy(field + "/" + part, fresh));
        // If the copy above throws, the old part is never reached and stays whole. Only after a
        // complete copy is it removed and the fresh one renamed into its place.
        FileIO::removeTree(mine);
        FileIO::rename(fresh, mine);
    }
}

} // namespace torvia
