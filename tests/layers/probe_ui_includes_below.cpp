// SPDX-License-Identifier: GPL-3.0-or-later
// Built with the ui layer: it sees itself and every layer below.
#include "core/AppData.hpp"
#include "platform/Task.hpp"
#include "ui/AppFrame.hpp"

int layerProbeBelow() { return 0; }
