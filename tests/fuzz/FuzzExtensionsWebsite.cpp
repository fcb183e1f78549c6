// SPDX-License-Identifier: GPL-3.0-or-later
// The extensions website's answers: the query answer (home and search), the
// search's map from UUID to entry, User Themes first, the info answer, and
// the picture addresses they name.
#include "FuzzTarget.hpp"

#include "core/ThemeManager.hpp"
#include "stores/extensions/ExtensionsWebsite.hpp"

using namespace torvia;

namespace {

const ExtensionsWebsite site("https://extensions.example.org");

void pictures(const ExtensionsWebsite::Json& entry) {
    if (!entry.is_object()) return;
    for (const char* key : {"icon", "screenshot"}) {
        auto it = entry.find(key);
        if (it == entry.end()) continue;
        // Nothing outside the website is loaded.
        const std::string url = site.pictureUrl(*it);
        FUZZ_REQUIRE(url.empty() || url.rfind(site.baseUrl() + "/", 0) == 0);
        FUZZ_REQUIRE(url.empty() || url.compare(site.baseUrl().size(), 2, "//") != 0);
    }
}

} // namespace

TORVIA_FUZZ_TARGET("extensions-website") {
    const std::string text(input);
    try {
        pictures(ExtensionsWebsite::decodeInfoAnswer(text));
    } catch (const ExtensionsWebsite::AnswerError&) {
        return;
    }
    ExtensionsWebsite::Json answer;
    try {
        answer = ExtensionsWebsite::decodeQueryAnswer(text);
    } catch (const ExtensionsWebsite::AnswerError&) {
        return;
    }
    const auto map = ExtensionsWebsite::resultMap(answer);
    for (const auto& [uuid, entry] : map.items()) {
        FUZZ_REQUIRE(ThemeManager::isExtensionUuid(uuid));
        pictures(entry);
    }
    auto extensions = answer["extensions"];
    const std::size_t count = extensions.size();
    ExtensionsWebsite::moveUserThemesFirst(extensions);
    FUZZ_REQUIRE(extensions.size() == count);
    for (const auto& entry : extensions) pictures(entry);
}
