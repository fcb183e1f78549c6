// SPDX-License-Identifier: GPL-3.0-or-later
// Built only to precompile gtk_pch.hpp once for every layer (src/meson.build).
#include "gtk_pch.hpp"
