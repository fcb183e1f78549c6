// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TempHome.hpp"

#include "platform/FileIO.hpp"

#include <glib.h>

#include <cstdlib>
#include <stdexcept>

namespace torvia::test {

TempHome::TempHome() {
    GError* err = nullptr;
    // GLib replaces XXXXXX to make a new, unique folder under the system's temporary folder.
    gchar* dir = g_dir_make_tmp("torvia-home-XXXXXX", &err);
    if (!dir) throw std::runtime_error(err ? err->message : "cannot make a temporary home");
    path_ = dir;
    g_free(dir);
    FileIO::makeDirs(path_ + "/Documents");
    // This is the file that XDG user-dirs lookups read. It points the documents folder at the
    // Documents folder made just above.
    write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
}

TempHome::~TempHome() {
    // Errors from removal are swallowed, because an exception leaving a destructor would end the
    // program.
    try {
        FileIO::removeTree(path_);
    } catch (...) {}
}

std::string TempHome::at(const std::string& rel) const { return path_ + "/" + rel; }

void TempHome::write(const std::string& rel, const std::string& text) const {
    auto p = at(rel);
    FileIO::makeDirs(FileIO::parent(p));
    FileIO::writeTextSync(p, text);
}

std::string TempHome::read(const std::string& rel) const { return FileIO::readTextSync(at(rel)); }

bool TempHome::exists(const std::string& rel) const { return FileIO::exists(at(rel)); }

std::string sourceRoot() {
    const char* r = std::getenv("TORVIA_TEST_SOURCE_ROOT");
    // Without the variable, paths are taken relative to the current folder.
    return r ? r : ".";
}

} // namespace torvia::test
