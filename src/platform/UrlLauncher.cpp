// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UrlLauncher.hpp"
#include "platform/Failure.hpp"

#include <gio/gio.h>

#include <iostream>
#include <stdexcept>

namespace torvia {

void UrlLauncher::launch(const std::string& address) {
    const char* scheme = g_uri_peek_scheme(address.c_str());
    // g_uri_peek_scheme gives null for text without a scheme, so such an address is not web and is
    // never launched.
    bool web = scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
    GError* error = nullptr;
    if (web && g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) return;
    // error is set only when a web launch failed; other addresses throw without a report.
    if (error) {
        reportFailure("Opening " + address, error->message);
        g_error_free(error);
    }
    throw std::runtime_error("Could not launch " + address);
}

} // namespace torvia
