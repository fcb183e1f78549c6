// Theme and icon inventories, CSS colour parsing and rewriting, and the
// extension installer.
#pragma once

#include "core/Color.hpp"
#include "platform/Task.hpp"

#include <map>
#include <string>
#include <vector>

namespace torvia {

class ThemeManager {
public:
    // ---- CSS colours ----
    // (declared by the CSS colour module)

    // ---- Inventories and the extension installer ----
    // (declared by the inventory module)
};

} // namespace torvia
