// SPDX-License-Identifier: GPL-3.0-or-later
// A repository's web page: where it is cached, its address, and the
// screenshot links read from its HTML.
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "stores/repository/ThemeicoInfoLogic.hpp"

#include "core/CacheFolder.hpp"
#include "core/Text.hpp"
#include "stores/RepoRecord.hpp"
#include "stores/SafeNames.hpp"

#include <libxml/HTMLparser.h>

#include <set>

namespace torvia {

namespace {

// The search resumes right after the inserted text, so text the replacement forms is not scanned
// again and a replacement containing what cannot loop.
void replaceAll(std::string& s, const std::string& what, const std::string& with) {
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size()))
        s.replace(pos, what.size(), with);
}

// Depth first over siblings and children, so hrefs come in document order. Tag names match in any
// case, and each xmlGetProp copy is freed once read.
void collectHrefs(xmlNode* node, std::vector<std::string>& out) {
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && n->name && xmlStrcasecmp(n->name, BAD_CAST "a") == 0) {
            if (xmlChar* href = xmlGetProp(n, BAD_CAST "href")) {
                out.emplace_back(reinterpret_cast<const char*>(href));
                xmlFree(href);
            }
        }
        collectHrefs(n->children, out);
    }
}

} // namespace

// The root ends in "/", which pageCacheFile relies on when it appends the name directly.
std::string ThemeicoInfoLogic::cacheRoot(const std::string& home) { return CacheFolder::in(home) + "/search/results/"; }

std::optional<std::string> ThemeicoInfoLogic::pageCacheFile(const std::string& cacheRoot,
                                                            const nlohmann::json& record) {
    auto name = RepoRecord::text(record, "name");
    if (!name || !SafeNames::isSegment(*name)) return std::nullopt;
    // For example, ".../results/" with name "foo" gives ".../results/foo/foo.json".
    return cacheRoot + *name + "/" + *name + ".json";
}

std::optional<std::string> ThemeicoInfoLogic::pageAddress(const std::string& web, const nlohmann::json& record) {
    auto full = RepoRecord::text(record, "full_name");
    if (!full) return std::nullopt;
    // Splits at the first slash; both sides must pass SafeNames::isSegment, so "owner/name" gives
    // "<web>/owner/name".
    auto slash = full->find('/');
    if (slash == std::string::npos || !SafeNames::isSegment(full->substr(0, slash)) ||
        !SafeNames::isSegment(full->substr(slash + 1)))
        return std::nullopt;
    return web + "/" + *full;
}

std::vector<std::string> ThemeicoInfoLogic::extractPngLinks(const std::string& html, const std::string& raw) {
    std::vector<std::string> hrefs;
    // Recovery mode with errors and warnings silenced and no network access. A page libxml cannot
    // parse at all yields no links rather than an error.
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (doc) {
        collectHrefs(xmlDocGetRootElement(doc), hrefs);
        xmlFreeDoc(doc);
    }
    std::vector<std::string> out;
    for (auto& h : hrefs) {
        if (!text::endsWith(h, ".png")) continue;
        // For example, "/o/r/blob/main/s.png" becomes raw followed by "/o/r/main/s.png".
        if (h.rfind("https:/", 0) != 0) {
            replaceAll(h, "file:///", "  ");
            replaceAll(h, "/blob/", "/");
            h = raw + h;
        }
        out.push_back(std::move(h));
    }
    return out;
}

std::vector<std::string> ThemeicoInfoLogic::unique(const std::vector<std::string>& links) {
    std::vector<std::string> out;
    // The set only records what was seen; out keeps the first of each in input order.
    std::set<std::string> seen;
    for (const auto& l : links)
        if (seen.insert(l).second) out.push_back(l);
    return out;
}

} // namespace torvia
