// SPDX-License-Identifier: GPL-3.0-or-later
// Built as a file the fuzz build compiles alone: gtkmm is out of its sight.
#include <gtkmm/widget.h>
