// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/UrlRecorder.hpp"

#include "platform/FileIO.hpp"
#include "support/OutsideChange.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace torvia::test {

namespace {

// Made on first use: a test file's static initialiser may make the recorder
// before this file's own statics exist (the folder was then never removed).
std::string& recorderDir() {
    // A function-local static is made on its first call, so it exists whenever the constructor
    // runs, whatever the order of static initialisation.
    static std::string dir;
    return dir;
}

// This runs at process exit. An exception must not escape there, so a failed removal is ignored.
void removeRecorder() {
    try {
        FileIO::removeTree(recorderDir());
    } catch (...) {}
}

} // namespace

UrlRecorder::UrlRecorder() {
    gchar* dir = g_dir_make_tmp("torvia-urls-XXXXXX", nullptr);
    if (!dir) throw std::runtime_error("cannot make the URL recorder's folder");
    dir_ = dir;
    g_free(dir);
    recorderDir() = dir_;
    // The recorder lives as long as the process, so its folder is removed at exit instead of in a
    // destructor.
    std::atexit(&removeRecorder);

    FileIO::makeDirs(dir_ + "/data/applications");
    FileIO::makeDirs(dir_ + "/config");
    // The script appends its first argument as one line to "opened". The folder path is
    // single-quoted for the shell.
    FileIO::writeTextSync(dir_ + "/record.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dir_ + "/opened'\n");
    // Executable, so the desktop entry's Exec line can run it directly.
    g_chmod((dir_ + "/record.sh").c_str(), 0755);
    // %u passes the address as the script's one argument. MimeType claims the http and https
    // schemes.
    FileIO::writeTextSync(dir_ + "/data/applications/torvia-test-browser.desktop",
                          "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + dir_ +
                              "/record.sh %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    // This makes the entry the default handler for both schemes.
    FileIO::writeTextSync(dir_ + "/config/mimeapps.list",
                          "[Default Applications]\nx-scheme-handler/http=torvia-test-browser.desktop\n"
                          "x-scheme-handler/https=torvia-test-browser.desktop\n");
    // These point GIO's handler lookup at the folders made above. They take effect only if they
    // are set before GIO first reads them.
    g_setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), TRUE);
}

UrlRecorder& UrlRecorder::get() {
    // A single recorder is made on the first get() and kept for the whole process.
    static UrlRecorder recorder;
    return recorder;
}

std::vector<std::string> UrlRecorder::opened() const {
    std::vector<std::string> out;
    // No file means nothing has been opened since start or since the last clear().
    if (!FileIO::exists(dir_ + "/opened")) return out;
    std::istringstream in(FileIO::readTextSync(dir_ + "/opened"));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool UrlRecorder::waitForCount(size_t count, unsigned timeoutMs) const {
    // The condition is "at least count", so more openings than asked still satisfy it.
    return waitForOutsideChange([&] { return opened().size() >= count; }, timeoutMs);
}

// After this, opened() is empty until the script writes the file again.
void UrlRecorder::clear() const { FileIO::removeFile(dir_ + "/opened"); }

} // namespace torvia::test
