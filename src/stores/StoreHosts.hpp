// SPDX-License-Identifier: GPL-3.0-or-later
// The addresses of the code-hosting service the theme and icon store talks
// to. Production values are build settings; tests point them at a loopback
// server.
#pragma once

#include <string>

namespace torvia {

struct StoreHosts {
    std::string api;       // REST API: "/search/repositories", repository records
    std::string web;       // repository web pages: "<web>/<owner>/<name>"
    std::string www;       // the page opened in the browser
    std::string raw;       // raw files (screenshots), no trailing "/"
    std::string cloneBase; // only git addresses below this are cloned

    // The program's addresses: the build settings. Only a test's own
    // program points them elsewhere, before its first page opens.
    static StoreHosts configured;
};

} // namespace torvia
