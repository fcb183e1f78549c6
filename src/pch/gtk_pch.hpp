// SPDX-License-Identifier: GPL-3.0-or-later
// Precompiled for the layers on the toolkit (ui and the feature folders):
// what glib_pch.hpp holds, and gtkmm.

#include "glib_pch.hpp"

#include <gtkmm.h>
