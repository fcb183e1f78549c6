// SPDX-License-Identifier: GPL-3.0-or-later
// The program for the end-to-end roads: the same program, with the
// addresses of its outside web services pointed at loopback servers.
//   torvia-e2e-web [--extensions URL] [--pexels URL]
// (--pexels names the API, home and key pages' host, --extensions the
// extensions website, whose "/userthemes.png" stands for the User Themes
// picture.)
#include "app/TorviaApplication.hpp"
#include "core/WebServices.hpp"

#include <string>

int main(int argc, char** argv) {
    torvia::WebServices& web = torvia::WebServices::production();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--extensions") {
            web.extensionsUrl = value;
            web.userThemesPicture = value + "/userthemes.png";
        } else if (flag == "--pexels") {
            web.pexelsApiUrl = value;
            web.pexelsHomeUrl = value + "/";
            web.pexelsKeyUrl = value + "/api/";
        }
    }
    return torvia::runTorvia(argv[0]);
}
