// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/StoreContext.hpp"

#include "core/SystemInfo.hpp"

#include <glibmm/miscutils.h>

namespace torvia {

// The working folder is read when production() is called.
StoreContext StoreContext::production() {
    return {StoreHosts::configured, SystemInfo::homeDir, Glib::get_current_dir(), Glib::get_tmp_dir()};
}

} // namespace torvia
