// SPDX-License-Identifier: GPL-3.0-or-later
// The program's cache, "<home>/.RuoData/cache": the stores' searches, the
// pictures from the web and the working stylesheets of the palette and the
// editor lie below it. Clearing the cache removes it whole.
#pragma once

#include <string>

namespace torvia {

struct CacheFolder {
    static std::string in(const std::string& homeDir) { return homeDir + "/.RuoData/cache"; }
};

} // namespace torvia
