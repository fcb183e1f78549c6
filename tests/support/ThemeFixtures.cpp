// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ThemeFixtures.hpp"

#include <glib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace torvia::test {

bool themeInstalled(const std::string& name) {
    std::error_code ec;
    // The error_code overload returns false for a missing or unreadable path instead of throwing.
    return fs::is_directory("/usr/share/themes/" + name, ec);
}

std::string copySystemTheme(const std::string& name, const std::string& dest) {
    fs::create_directories(fs::path(dest).parent_path());
    // "-a" copies links as links, and "--" keeps a name starting with a dash from being read as an
    // option. A failed copy is a non-fatal expectation, so dest is returned either way.
    const Ran r = runProgram({"cp", "-a", "--", "/usr/share/themes/" + name, dest});
    EXPECT_EQ(r.status, 0) << r.err;
    return dest;
}

void makeResourceBomb(const std::string& folder, const std::string& resourcePath, std::size_t megabytes) {
    const std::string work = folder + "/.bomb";
    fs::create_directories(work);
    {
        std::ofstream css(work + "/big.css", std::ios::binary);
        const std::string rule = "window { background-color: #123456; color: #fedcba; }\n";
        std::string block;
        while (block.size() < (1u << 20)) block += rule;
        for (std::size_t i = 0; i < megabytes; ++i) css << block;
    }
    // The path is split at its last slash. For example, "/a/b/gtk.css" gives the prefix "/a/b" and
    // the alias "gtk.css".
    const std::size_t slash = resourcePath.rfind('/');
    const std::string prefix = resourcePath.substr(0, slash);
    const std::string alias = resourcePath.substr(slash + 1);
    std::ofstream(work + "/bomb.gresource.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources><gresource prefix=\"" << prefix
        << "\"><file alias=\"" << alias << "\" compressed=\"true\">big.css</file></gresource></gresources>\n";
    const Ran r = runProgram({"glib-compile-resources", "--sourcedir=" + work, "--target=" + folder + "/gtk.gresource",
                              work + "/bomb.gresource.xml"});
    // On failure, ASSERT returns from this function at once, so the work folder is not removed.
    ASSERT_EQ(r.status, 0) << r.err;
    fs::remove_all(work);
}

Ran runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    std::vector<char*> args;
    // The pointers stay valid as long as argv lives. g_spawn_sync takes char** but does not change
    // the strings.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    char** env = g_get_environ();
    for (const auto& e : environment) {
        const auto eq = e.find('=');
        // Each entry is split at its first '=' and replaces any variable of that name already in
        // the copied environment.
        env = g_environ_setenv(env, e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), TRUE);
    }
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    Ran r;
    // G_SPAWN_SEARCH_PATH finds a bare program name such as "cp" through PATH.
    if (g_spawn_sync(nullptr, args.data(), env, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status, &error)) {
        // Success gives 0. A normal exit with another code gives that code, so exit 2 gives 2.
        // Ending any other way, such as by a signal, gives -1.
        r.status = g_spawn_check_wait_status(status, nullptr) ? 0 : (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        r.out = out ? out : "";
        r.err = err ? err : "";
    } else {
        // The process could not start. The status keeps Ran's default of -1, and the reason goes
        // to err.
        r.err = error ? error->message : "cannot run";
        g_clear_error(&error);
    }
    g_free(out);
    g_free(err);
    // g_get_environ returned a copy, which is freed together with the captured output.
    g_strfreev(env);
    return r;
}

// A PNG of 30000 x 30000 pixels (one bit each) in a file of some 100 KB:
// each row one filter byte and zeros, deflated.
std::string pixelBomb(const std::string& path) {
    // Each row is one filter byte plus 1 + (30000 + 7) / 8 − 1 = 3750 zero bytes, 3751 in all. The
    // 30000 identical rows compress to a small file.
    const std::string script =
        "import struct, sys, zlib\n"
        "w = h = 30000\n"
        "def chunk(t, d):\n"
        "    c = t + d\n"
        "    return struct.pack('>I', len(d)) + c + struct.pack('>I', zlib.crc32(c) & 0xffffffff)\n"
        "z = zlib.compressobj(9)\n"
        "row = bytes(1 + (w + 7) // 8)\n"
        "data = b''.join(z.compress(row) for _ in range(h)) + z.flush()\n"
        "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 1, 0, 0, 0, 0))\n"
        "png += chunk(b'IDAT', data) + chunk(b'IEND', b'')\n"
        "open(sys.argv[1], 'wb').write(png)\n";
    // The script is run by python3 at a fixed path, and path is passed as its sys.argv[1].
    const Ran r = runProgram({"/usr/bin/python3", "-c", script, path});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
}

} // namespace torvia::test
