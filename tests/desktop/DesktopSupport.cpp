// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/DesktopSupport.hpp"

#include "platform/Async.hpp"
#include "platform/FileIO.hpp"

#include <gtest/gtest.h>

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <sys/wait.h>

namespace torvia::test {

// Makes a fresh private folder and puts it before the inherited PATH, so any program started with
// a PATH search (as run() does) finds the scripts written by add() first. For example, an old PATH
// of "/usr/bin" becomes "<dir>:/usr/bin". When PATH is unset, "/usr/bin:/bin" is used as the old
// value.
StandIns::StandIns() {
    gchar* d = g_dir_make_tmp("torvia-bin-XXXXXX", nullptr);
    if (!d) throw std::runtime_error("cannot make a stand-in folder");
    dir_ = d;
    g_free(d);
    const char* old = g_getenv("PATH");
    oldPath_ = old ? old : "/usr/bin:/bin";
    g_setenv("PATH", (dir_ + ":" + oldPath_).c_str(), TRUE);
}

StandIns::~StandIns() {
    // PATH is restored before the folder goes, so nothing started later can still resolve to it;
    // errors from the removal are swallowed because a destructor must not throw.
    g_setenv("PATH", oldPath_.c_str(), TRUE);
    try {
        FileIO::removeTree(dir_);
    } catch (...) {}
}

// The "#!/bin/sh" line is prepended, so callers pass only the body, and mode 0755 lets exec run
// the file by name.
void StandIns::add(const std::string& name, const std::string& script) const {
    const std::string path = at(name);
    FileIO::writeTextSync(path, "#!/bin/sh\n" + script);
    g_chmod(path.c_str(), 0755);
}

std::string StandIns::read(const std::string& rel) const {
    // A file that was never written reads as "", so tests can compare with "" to mean "never
    // called".
    return FileIO::exists(at(rel)) ? FileIO::readTextSync(at(rel)) : std::string();
}

// The argument strings are borrowed, not copied, and the array gets the null terminator
// g_spawn_sync requires. A null environment passes on this process's environment, including any
// PATH set by StandIns.
Run run(const std::vector<std::string>& argv) {
    std::vector<gchar*> cargv;
    for (const auto& a : argv) cargv.push_back(const_cast<gchar*>(a.c_str()));
    cargv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint wait = 0;
    GError* error = nullptr;
    Run r;
    if (!g_spawn_sync(nullptr, cargv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &wait,
                      &error)) {
        // When the program cannot be started, status stays -1 and err holds GLib's message.
        r.err = error ? error->message : "cannot start";
        g_clear_error(&error);
        return r;
    }
    // Success gives 0, a non-zero exit gives its code, and anything else, such as death by a
    // signal, gives 128.
    r.status = g_spawn_check_wait_status(wait, nullptr) ? 0 : (WIFEXITED(wait) ? WEXITSTATUS(wait) : 128);
    r.out = out ? out : "";
    r.err = err ? err : "";
    g_free(out);
    g_free(err);
    return r;
}

std::string output(const std::vector<std::string>& argv) {
    Run r = run(argv);
    // The test is marked failed but not stopped, and the message names the program and its
    // standard error.
    EXPECT_EQ(r.status, 0) << argv[0] << ": " << r.err;
    // Only one final line break is dropped, so "a\nb\n" becomes "a\nb".
    if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
}

void copyTree(const std::string& from, const std::string& to, bool hardLinks) {
    FileIO::makeDirs(FileIO::parent(to));
    // Hard links fail across file systems; the fallback then clears whatever the failed attempt
    // left before copying for real.
    if (hardLinks && run({"cp", "-al", from, to}).status == 0) return;
    FileIO::removeTree(to);
    // Links are followed: some themes link parts to elsewhere under /usr/share.
    Run r = run({"cp", "-rL", from, to});
    if (r.status != 0) throw std::runtime_error("cannot copy " + from + ": " + r.err);
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    try {
        for (const auto& e : FileIO::list(dir)) names.push_back(e.name);
    } catch (...) {
        // A single empty name stands for an unreadable folder, so comparing it with any expected
        // listing, even an empty one, fails.
        return {""};
    }
    return names;
}

// The program named by TORVIA_FAKE_SHELL gets ANSWER, RECORD and the UUIDs as arguments; its
// standard output is piped back here to catch its first line.
FakeShell::FakeShell(const std::string& answer, const std::string& record, const std::vector<std::string>& installed) {
    const char* exe = std::getenv("TORVIA_FAKE_SHELL");
    if (!exe) throw std::runtime_error("TORVIA_FAKE_SHELL is not set");
    std::vector<const char*> argv = {exe, answer.c_str(), record.c_str()};
    for (const auto& u : installed) argv.push_back(u.c_str());
    argv.push_back(nullptr);
    GError* err = nullptr;
    proc_ = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, &err);
    if (!proc_) throw std::runtime_error(err->message);
    GDataInputStream* in = g_data_input_stream_new(g_subprocess_get_stdout_pipe(proc_));
    // This blocks until the child prints its first line or closes its output; ready() is true only
    // when that line is exactly "ready".
    gchar* line = g_data_input_stream_read_line(in, nullptr, nullptr, nullptr);
    ready_ = line && std::string(line) == "ready";
    g_free(line);
    g_object_unref(in);
}

FakeShell::~FakeShell() {
    // The child serves until killed, so it is forced to exit and then reaped before its object is
    // released.
    g_subprocess_force_exit(proc_);
    g_subprocess_wait(proc_, nullptr, nullptr);
    g_object_unref(proc_);
}

} // namespace torvia::test
