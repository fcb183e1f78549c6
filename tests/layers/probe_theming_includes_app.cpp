// SPDX-License-Identifier: GPL-3.0-or-later
// Built with the theming layer: the app layer above it is out of its sight.
#include "app/WidgetGTK.hpp"
