// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/Download.hpp"

#include "platform/CommandRunner.hpp"
#include "platform/FileIO.hpp"
#include "stores/SafeNames.hpp"

#include <exception>

namespace torvia {

// The same options are passed by json() below.
std::vector<std::string> Download::briefOptions() { return {"-nv", "--tries=2", "--timeout=30"}; }

Task<std::string> Download::toFile(std::string url, std::string file, std::function<void(const std::string&)> check,
                                   bool quiet, std::vector<std::string> options) {
    // The address is checked before any file is touched.
    if (!SafeNames::isWebAddress(url)) throw DownloadError("Not a web address: " + url);
    const std::string part = file + ".part";
    // A leftover part file is removed before wget writes it again.
    FileIO::removeFile(part);
    std::exception_ptr failure;
    std::string text;
    // The rename runs only after wget succeeded, the text was read and the check passed. Any
    // failure before it leaves the original file untouched.
    try {
        std::vector<std::string> argv{"wget"};
        if (quiet) argv.push_back("-q");
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-O", part, "--", url});
        co_await CommandRunner().run(std::move(argv));
        text = co_await FileIO::readText(part);
        if (check) check(text);
        FileIO::rename(part, file);
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is kept and rethrown after the part file is removed, so the caller sees the
    // original exception.
    if (failure) {
        FileIO::removeFile(part);
        std::rethrow_exception(failure);
    }
    co_return text;
}

Task<nlohmann::json> Download::json(std::string url, std::string file,
                                    std::function<void(const nlohmann::json&)> shape) {
    nlohmann::json doc;
    // The check captures `doc` by reference. toFile calls it before the rename, so `doc` is filled
    // by the time toFile returns. A decode or shape failure raises, and the part file is dropped.
    auto check = [&doc, &shape](const std::string& text) {
        doc = decode(text);
        if (shape) shape(doc);
    };
    co_await toFile(std::move(url), std::move(file), check, true, briefOptions());
    co_return doc;
}

} // namespace torvia
