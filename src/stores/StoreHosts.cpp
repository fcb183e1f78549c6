// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/StoreHosts.hpp"

#include "torvia_config.h"

namespace torvia {

// Filled from the build's configuration macros during static initialisation, in field order.
StoreHosts StoreHosts::configured = {TORVIA_GITHUB_API_URL, TORVIA_GITHUB_WEB_URL, TORVIA_GITHUB_WWW_URL,
                                     TORVIA_GITHUB_RAW_URL, TORVIA_GITHUB_CLONE_BASE};

} // namespace torvia
