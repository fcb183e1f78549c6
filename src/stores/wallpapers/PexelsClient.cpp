// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/wallpapers/PexelsClient.hpp"

#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "platform/Http.hpp"
#include "stores/Download.hpp"
#include "stores/wallpapers/PexelsKey.hpp"

#include "core/WebServices.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <unistd.h>

namespace torvia {

namespace {

// wget's exit status when the server refused the credentials.
constexpr int kWgetAuthFailure = 6;

// A wget start-up file holding the header, readable by its owner only.
std::string writeKeyConfig(const std::string& key) {
    gchar* path = nullptr;
    GError* error = nullptr;
    const int fd = g_file_open_tmp("torvia-wget-XXXXXX", &path, &error);
    if (fd < 0) {
        std::string why = error ? error->message : "cannot make a temporary file";
        g_clear_error(&error);
        throw FileError("Cannot hand the API key to wget: " + why);
    }
    std::string out(path);
    g_free(path);
    std::string line = "header = Authorization: " + key + "\n";
    const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    std::fill(line.begin(), line.end(), '\0');
    close(fd);
    if (!written) {
        g_remove(out.c_str());
        throw FileError("Cannot hand the API key to wget");
    }
    return out;
}

} // namespace

PexelsClient::PexelsClient(std::string apiBase) : base_(std::move(apiBase)) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

PexelsClient PexelsClient::production() { return PexelsClient(WebServices::production().pexelsApiUrl); }

std::string PexelsClient::encode(const std::string& text) { return Http::escape(text); }

std::string PexelsClient::searchUrl(const std::string& text, int page) const {
    return base_ + "/v1/search?query=" + encode(text) + "&page=" + std::to_string(page) +
           "&per_page=" + std::to_string(perPage);
}

std::string PexelsClient::cacheDir(const std::string& home) { return home + "/.RuoData/cache/searches/wallpapers"; }

std::string PexelsClient::cacheFile(const std::string& home, const std::string& text, int page) {
    return cacheDir(home) + "/" + encode(text) + std::to_string(page) + ".json";
}

Task<void> PexelsClient::download(std::string text, int page, std::string apiKey, std::string target) const {
    if (!PexelsKey::wellFormed(apiKey)) throw KeyRefused("The API key is not a key of the photo service");
    const std::string config = writeKeyConfig(apiKey);
    std::fill(apiKey.begin(), apiKey.end(), '\0');
    std::exception_ptr failure;
    try {
        std::vector<std::string> options = Download::briefOptions();
        options.push_back("--config=" + config);
        co_await Download::toFile(searchUrl(text, page), target, &decodeAnswer, false, std::move(options));
    } catch (const CommandError& e) {
        failure = e.exitStatus == kWgetAuthFailure
                      ? std::make_exception_ptr(KeyRefused("The photo service did not accept the API key"))
                      : std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    g_remove(config.c_str());
    if (failure) std::rethrow_exception(failure);
}

} // namespace torvia
