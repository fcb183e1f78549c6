// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/extensions/ExtensionsSite.hpp"

#include "platform/FileIO.hpp"

#include <glib.h>

#include <algorithm>
#include <stdexcept>

namespace torvia::test {

namespace {

using Json = ExtensionsSite::Json;

// Every entry comes from the metadata.json of an extension folder here.
const char* const kExtensionsDir = "/usr/share/gnome-shell/extensions";
// queryAnswer slices its matches into pages of this many.
constexpr int kPerPage = 10;

std::string lower(const std::string& s) {
    // GLib's UTF-8 lowercasing is used so non-ASCII names and terms compare case-insensitively;
    // the GLib copy is freed after it is copied.
    gchar* l = g_utf8_strdown(s.c_str(), -1);
    std::string out(l);
    g_free(l);
    return out;
}

LoopbackReply file(const std::string& path, const char* type) {
    LoopbackReply r;
    // The body is read whole, with no size cap.
    r.body = FileIO::readTextSync(path);
    r.contentType = type;
    return r;
}

} // namespace

ExtensionsSite::ExtensionsSite() {
    // The three fixed UUIDs come first, then every other folder name in listing order, each name
    // once.
    std::vector<std::string> order = {dashToDock, "apps-menu@gnome-shell-extensions.gcampax.github.com", userThemes};
    for (const DirEntry& e : FileIO::list(kExtensionsDir))
        if (std::find(order.begin(), order.end(), e.name) == order.end()) order.push_back(e.name);

    // pk is raised before use, so the first entry kept gets 301, the next 302, and its version
    // entries get pk * 10, for example 3010.
    int pk = 300;
    for (const std::string& uuid : order) {
        const std::string meta = std::string(kExtensionsDir) + "/" + uuid + "/metadata.json";
        // Folders without metadata.json are skipped without using up a pk, so a missing fixed
        // extension shifts the numbers of those after it.
        if (!FileIO::exists(meta)) continue;
        Json m = Json::parse(FileIO::readTextSync(meta));
        ++pk;
        Json versions = Json::object();
        // Every Shell version the metadata lists maps to the same version pk and release number,
        // with 51 when the metadata has no "version".
        const int release = m.value("version", 51);
        for (const auto& shell : m.value("shell-version", Json::array()))
            versions[shell.get<std::string>()] = {{"pk", pk * 10}, {"version", release}};
        // This extension's map is replaced by a single Shell 40 entry, so a Shell 43 lookup finds
        // no release for it.
        if (uuid == oldOnly) versions = {{"40", {{"pk", pk * 10}, {"version", 12}}}};
        // Only this extension gets its own icon and screenshot paths; the others share the plugin
        // picture and have a null screenshot.
        const bool own = uuid == dashToDock;
        Json entry = {
            {"uuid", uuid},
            {"name", m.value("name", uuid)},
            {"creator",
             m.contains("original-author") ? m["original-author"].get<std::string>() : std::string("fmuellner")},
            {"creator_url", "/accounts/profile/fmuellner"},
            {"pk", pk},
            {"description", m.value("description", "")},
            {"link", "/extension/" + std::to_string(pk) + "/" + uuid.substr(0, uuid.find('@')) + "/"},
            {"icon", own ? "/extension-data/icons/icon_" + std::to_string(pk) + ".png"
                         : std::string("/static/images/plugin.png")},
            {"screenshot",
             own ? Json("/extension-data/screenshots/screenshot_" + std::to_string(pk) + ".png") : Json()},
            {"shell_version_map", versions},
        };
        entries_.push_back(std::move(entry));
    }
    // Fewer than four entries means the expected packages are not installed, and the constructor
    // throws before any handler is set.
    if (entries_.size() < 4) throw std::runtime_error("gnome-shell-extensions and dash-to-dock must be installed");

    server.on("/extension-query/", [this](const LoopbackRequest& r) {
        return LoopbackReply::json(
            queryAnswer(r.param("search"), std::max(1, std::atoi(r.param("page").c_str()))).dump());
    });
    server.on("/extension-info/", [this](const LoopbackRequest& r) {
        for (const Json& e : entries_)
            if (e["uuid"] == r.param("uuid")) return LoopbackReply::json(e.dump());
        return LoopbackReply::error(404, "{\"detail\": \"Not found.\"}");
    });
    // Real pictures: an icon of the Adwaita theme, a theme's thumbnail as
    // the screenshot, and the fixed User Themes picture of an image host.
    server.onAny([](const LoopbackRequest& r) {
        // Every icon path gets the same picture, and every screenshot path as well as
        // "/userthemes.png" gets another.
        if (r.path == "/static/images/plugin.png" || r.path.rfind("/extension-data/icons/", 0) == 0)
            return file("/usr/share/icons/Adwaita/512x512/mimetypes/image-x-generic.png", "image/png");
        if (r.path.rfind("/extension-data/screenshots/", 0) == 0 || r.path == "/userthemes.png")
            return file("/usr/share/themes/Arc-Dark/cinnamon/thumbnail.png", "image/png");
        return LoopbackReply::error(404, "Not found");
    });
}

const Json& ExtensionsSite::entry(const std::string& uuid) const {
    for (const Json& e : entries_)
        if (e["uuid"] == uuid) return e;
    // An unknown UUID throws instead of returning an empty entry.
    throw std::runtime_error("no entry " + uuid);
}

Json ExtensionsSite::queryAnswer(const std::string& search, int page) const {
    std::vector<Json> found;
    const std::string term = lower(search);
    // An empty term matches every entry; otherwise an entry is kept when its lowercased name or
    // description contains the lowercased term.
    for (const Json& e : entries_)
        if (term.empty() || lower(e["name"].get<std::string>()).find(term) != std::string::npos ||
            lower(e["description"].get<std::string>()).find(term) != std::string::npos)
            found.push_back(e);
    Json list = Json::array();
    // Page 2 of 23 matches starts at index 10 and stops after 10 items; a page past the end yields
    // an empty list while the totals stay the same.
    for (size_t i = static_cast<size_t>((page - 1) * kPerPage); i < found.size() && list.size() < kPerPage; ++i)
        list.push_back(found[i]);
    // This is the ceiling of matches over page size: 23 matches give 3 pages, 0 matches give 0.
    const int pages = static_cast<int>((found.size() + kPerPage - 1) / kPerPage);
    return {{"extensions", list}, {"total", found.size()}, {"numpages", pages}};
}

} // namespace torvia::test
