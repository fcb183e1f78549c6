// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PageLinks.hpp"

namespace torvia {

PageLinks& pageLinks() {
    static PageLinks links;
    return links;
}

} // namespace torvia
