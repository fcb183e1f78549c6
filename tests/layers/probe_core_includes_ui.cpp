// SPDX-License-Identifier: GPL-3.0-or-later
// Built with the core layer only: the ui layer is out of its sight.
#include "ui/AppFrame.hpp"
