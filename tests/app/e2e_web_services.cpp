// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback web services of the end-to-end roads: the extensions website
// and Pexels, in their real shapes (tests/stores/extensions/ExtensionsSite,
// tests/stores/wallpapers/PexelsSite). Prints "ready <extensions> <pexels> <key>"
// (the key the loopback Pexels accepts) and serves until it is ended.
#include "stores/extensions/ExtensionsSite.hpp"
#include "stores/wallpapers/PexelsSite.hpp"

#include <glib.h>

#include <cstdio>

int main() {
    torvia::test::ExtensionsSite extensions;
    torvia::test::PexelsSite pexels;
    std::printf("ready %s %s %s\n", extensions.baseUrl().c_str(), pexels.baseUrl().c_str(),
                torvia::test::PexelsSite::key.c_str());
    std::fflush(stdout);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
