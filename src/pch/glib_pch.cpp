// SPDX-License-Identifier: GPL-3.0-or-later
// Built only to precompile glib_pch.hpp once for every layer (src/meson.build).
#include "glib_pch.hpp"
