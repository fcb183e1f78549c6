// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WebServices.hpp"

#include "torvia_config.h"

namespace torvia {

WebServices& WebServices::production() {
    // A function-local static, built on the first call; every caller gets a reference to that same
    // object, so changes to it persist.
    static WebServices services{TORVIA_EXTENSIONS_URL, TORVIA_USER_THEMES_PICTURE, TORVIA_PEXELS_API_URL,
                                TORVIA_PEXELS_HOME_URL, TORVIA_PEXELS_KEY_URL};
    return services;
}

} // namespace torvia
