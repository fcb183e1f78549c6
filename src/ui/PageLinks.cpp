// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PageLinks.hpp"

namespace torvia {

PageLinks& pageLinks() {
    static PageLinks links;
    return links;
}

std::string notAvailableText(const std::string& page) { return "The " + page + " page is not available yet."; }

} // namespace torvia
