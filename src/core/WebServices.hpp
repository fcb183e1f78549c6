// SPDX-License-Identifier: GPL-3.0-or-later
// The addresses of the outside web services the program talks to, fixed
// when it is built (meson_options.txt). The classes that talk to a service
// take its address as a constructor parameter; the program's pages hand
// them these.
#pragma once

#include <string>

namespace torvia {

struct WebServices {
    std::string extensionsUrl;     // the GNOME Shell extensions website
    std::string userThemesPicture; // the store's picture of User Themes
    std::string pexelsApiUrl;      // the Pexels photo search API
    std::string pexelsHomeUrl;     // the Pexels home page (credit button)
    std::string pexelsKeyUrl;      // where a user gets a Pexels API key

    // The program's addresses (UI thread only). An end-to-end test build
    // points them at loopback servers before the program starts.
    static WebServices& production();
};

} // namespace torvia
