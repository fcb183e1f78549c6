// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/extensions/ExtensionsWebsite.hpp"

#include "core/WebServices.hpp"
#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "platform/Http.hpp"
#include "platform/Worker.hpp"
#include "stores/Download.hpp"

namespace torvia {

namespace {

using Json = ExtensionsWebsite::Json;

// A query value: blanks as "+", everything outside the unreserved set escaped.
std::string formValue(const std::string& text) {
    // Splits at each space, escapes each piece with Http::escape and joins the pieces with "+".
    // For example, "dash to dock" becomes "dash+to+dock", "a  b" becomes "a++b", and a trailing
    // blank gives a trailing "+".
    std::string out;
    size_t start = 0;
    for (size_t pos = text.find(' ');; pos = text.find(' ', start)) {
        out += Http::escape(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        out += '+';
        start = pos + 1;
    }
    return out;
}

// curl with the answer on its standard output; an error status fails it,
// and so does an answer announced larger than any document read whole (a
// flood of garbage never reaches the program).
std::vector<std::string> curlOut(const std::string& url) {
    // The "--" stops a URL that begins with "-" from being read as a curl option.
    return {"curl", "-sS", "--fail", "--max-time", "30", "--max-filesize", std::to_string(FileIO::textCap), "--", url};
}

} // namespace

ExtensionsWebsite ExtensionsWebsite::production() { return ExtensionsWebsite(WebServices::production().extensionsUrl); }

std::string ExtensionsWebsite::homeUrl(const std::string& shellVersion) const {
    // Http::url builds the query here. searchUrl below builds its query by hand, because its terms
    // need blanks sent as "+".
    return Http::url(base_, "/extension-query/", {{"page", "1"}, {"shell_version", shellVersion}});
}

std::string ExtensionsWebsite::searchUrl(const std::string& terms, const std::string& shellVersion) const {
    return base_ + "/extension-query/?search=" + formValue(terms) + "&shell_version=" + Http::escape(shellVersion);
}

std::string ExtensionsWebsite::infoUrl(const std::string& uuid, const std::string& versionKey) const {
    return Http::url(base_, "/extension-info/", {{"uuid", uuid}, {"shell_version", versionKey}});
}

Task<Json> ExtensionsWebsite::loadHome(std::string cacheFile, std::string shellVersion,
                                       Glib::RefPtr<Gio::Cancellable> cancellable) const {
    // An existing cache file is used without contacting the website. decodeQueryAnswer is handed
    // to Download as the check the answer must pass.
    if (!FileIO::exists(cacheFile)) {
        FileIO::makeDirs(FileIO::parent(cacheFile));
        co_await Download::toFile(homeUrl(shellVersion), cacheFile, &decodeQueryAnswer, false, Download::briefOptions(),
                                  std::move(cancellable));
    }
    const std::string text = co_await FileIO::readText(cacheFile);
    try {
        co_return decodeQueryAnswer(text);
    } catch (const AnswerError&) {
        // A cache file that does not decode is removed before the error is passed on, so the next
        // call downloads it again.
        FileIO::removeFile(cacheFile);
        throw;
    }
}

Task<Json> ExtensionsWebsite::search(std::string terms, std::string shellVersion,
                                     Glib::RefPtr<Gio::Cancellable> cancellable) const {
    const std::string url = searchUrl(terms, shellVersion);
    CommandOptions options;
    options.cancellable = cancellable;
    // The same cancellable is given to the curl run and to the decoding step.
    CommandResult r = co_await CommandRunner(options).run(curlOut(url));
    // Decoding and building the UUID map run on a worker, given the curl output moved in.
    co_return co_await Worker::runUnless(
        cancellable, [](std::string text) { return resultMap(decodeQueryAnswer(text)); }, std::move(r.out));
}

Task<Json> ExtensionsWebsite::fetchInfo(std::string uuid, std::string versionKey, std::string workingDir,
                                        Glib::RefPtr<Gio::Cancellable> cancellable) const {
    // The file is in the caller's working directory, and each call downloads into the same name.
    // The text Download returns is decoded again for the result.
    const std::string file = workingDir + "/info.json";
    const std::string text = co_await Download::toFile(infoUrl(uuid, versionKey), file, &decodeInfoAnswer, false,
                                                       Download::briefOptions(), std::move(cancellable));
    co_return decodeInfoAnswer(text);
}

} // namespace torvia
