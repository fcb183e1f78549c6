// SPDX-License-Identifier: GPL-3.0-or-later
// Built with the platform layer only: core is out of its sight.
#include "core/AppData.hpp"
