// SPDX-License-Identifier: GPL-3.0-or-later
// Built as a file the fuzz build compiles alone: the task machinery is not
// for it (check-alone.py must name this file).
#include "platform/Task.hpp"
