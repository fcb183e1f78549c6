// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/extensions/ExtensionsWebsite.hpp"

#include "core/ThemeManager.hpp"
#include "core/WebServices.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/ExternalJson.hpp"
#include "platform/FileIO.hpp"
#include "platform/Http.hpp"
#include "platform/Worker.hpp"
#include "stores/Download.hpp"

#include <iostream>

namespace torvia {

namespace {

using Json = ExtensionsWebsite::Json;

// A query value: blanks as "+", everything outside the unreserved set escaped.
std::string formValue(const std::string& text) {
    std::string out;
    size_t start = 0;
    for (size_t pos = text.find(' '); ; pos = text.find(' ', start)) {
        out += Http::escape(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        out += '+';
        start = pos + 1;
    }
    return out;
}

Json parseObject(const std::string& text) {
    try {
        return ExternalJson::parseObject<Json>(text, "The website's answer");
    } catch (const ExternalJson::Error& e) {
        throw ExtensionsWebsite::AnswerError(e.what());
    }
}

// curl with the answer on its standard output; an error status fails it,
// and so does an answer announced larger than any document read whole (a
// flood of garbage never reaches the program).
std::vector<std::string> curlOut(const std::string& url) {
    return {"curl", "-sS", "--fail", "--max-time", "30", "--max-filesize", std::to_string(FileIO::textCap), "--", url};
}

} // namespace

ExtensionsWebsite::ExtensionsWebsite(std::string baseUrl) : base_(std::move(baseUrl)) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

ExtensionsWebsite ExtensionsWebsite::production() { return ExtensionsWebsite(WebServices::production().extensionsUrl); }

std::string ExtensionsWebsite::homeUrl(const std::string& shellVersion) const {
    return Http::url(base_, "/extension-query/", {{"page", "1"}, {"shell_version", shellVersion}});
}

std::string ExtensionsWebsite::searchUrl(const std::string& terms, const std::string& shellVersion) const {
    return base_ + "/extension-query/?search=" + formValue(terms) + "&shell_version=" + Http::escape(shellVersion);
}

std::string ExtensionsWebsite::infoUrl(const std::string& uuid, const std::string& versionKey) const {
    return Http::url(base_, "/extension-info/", {{"uuid", uuid}, {"shell_version", versionKey}});
}

std::string ExtensionsWebsite::pictureUrl(const Json& path) const {
    if (!path.is_string()) return {};
    const std::string p = path.get<std::string>();
    if (p.size() < 2 || p[0] != '/' || p[1] == '/') return {};
    return base_ + p;
}

Json ExtensionsWebsite::decodeQueryAnswer(const std::string& text) {
    Json j = parseObject(text);
    if (!j.contains("extensions") || !j["extensions"].is_array())
        throw AnswerError("The answer has no \"extensions\" list");
    return j;
}

Json ExtensionsWebsite::resultMap(const Json& answer) {
    Json map = Json::object();
    for (const Json& entry : answer.at("extensions")) {
        const Json* uuid = entry.is_object() && entry.contains("uuid") ? &entry["uuid"] : nullptr;
        if (!uuid || !uuid->is_string() || !ThemeManager::isExtensionUuid(uuid->get<std::string>())) {
            std::cout << "Skipped an extension of the website without a valid UUID: "
                      << (uuid ? uuid->dump() : std::string("(none)")) << std::endl;
            continue;
        }
        map[uuid->get<std::string>()] = entry;
    }
    return map;
}

void ExtensionsWebsite::moveUserThemesFirst(Json& extensions) {
    for (size_t i = 1; i < extensions.size(); ++i) {
        const Json& e = extensions[i];
        if (e.is_object() && e.contains("uuid") && e["uuid"] == userThemesUuid) {
            Json entry = std::move(extensions[i]);
            extensions.erase(extensions.begin() + static_cast<std::ptrdiff_t>(i));
            extensions.insert(extensions.begin(), std::move(entry));
            return;
        }
    }
}

Task<Json> ExtensionsWebsite::loadHome(std::string cacheFile, std::string shellVersion) const {
    if (!FileIO::exists(cacheFile)) {
        FileIO::makeDirs(FileIO::parent(cacheFile));
        co_await Download::toFile(homeUrl(shellVersion), cacheFile, &decodeQueryAnswer, false, Download::briefOptions());
    }
    const std::string text = co_await FileIO::readText(cacheFile);
    try {
        co_return decodeQueryAnswer(text);
    } catch (const AnswerError&) {
        FileIO::removeFile(cacheFile);
        throw;
    }
}

Task<Json> ExtensionsWebsite::search(std::string terms, std::string shellVersion) const {
    const std::string url = searchUrl(terms, shellVersion);
    CommandResult r = co_await CommandRunner().run(curlOut(url));
    co_return co_await Worker::run([](std::string text) { return resultMap(decodeQueryAnswer(text)); },
                                   std::move(r.out));
}

Task<Json> ExtensionsWebsite::fetchInfo(std::string uuid, std::string versionKey, std::string workingDir) const {
    const std::string file = workingDir + "/info.json";
    const std::string text = co_await Download::toFile(infoUrl(uuid, versionKey), file, &parseObject, false, Download::briefOptions());
    co_return parseObject(text);
}

} // namespace torvia
