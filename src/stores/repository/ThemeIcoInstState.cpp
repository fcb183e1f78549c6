// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/repository/ThemeIcoInstState.hpp"

#include "platform/FileIO.hpp"
#include "stores/PackageCopy.hpp"

#include <algorithm>

namespace torvia {

ThemeIcoInstState::ThemeIcoInstState(const std::vector<std::string>& packages, bool themes, std::string home)
    : forThemes(themes), home_(std::move(home)) {
    for (const auto& p : packages)
        if (std::none_of(selection.begin(), selection.end(), [&](const auto& e) { return e.first == p; }))
            selection.emplace_back(p, true);
}

void ThemeIcoInstState::toggle(size_t index) {
    if (index < selection.size()) selection[index].second = !selection[index].second;
}

std::string ThemeIcoInstState::label(const std::string& path) { return FileIO::baseName(path); }

std::string ThemeIcoInstState::destination() const { return PackageCopy::destination(home_, forThemes); }

Task<void> ThemeIcoInstState::install() const {
    // Copies of what the loop needs: the page may go while it runs.
    const auto chosen = selection;
    const std::string dest = destination();
    FileIO::makeDirs(dest);
    // A package of a downloaded repository never takes anything from
    // outside it: its links that leave it are left out.
    const std::vector<std::string> noRoots;
    for (const auto& [path, on] : chosen) {
        if (!on) continue;
        co_await PackageCopy::copy(path, dest, noRoots);
    }
}

} // namespace torvia
