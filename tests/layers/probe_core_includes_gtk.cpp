// SPDX-License-Identifier: GPL-3.0-or-later
// Built with the core layer only: GTK is out of its sight.
#include <gtkmm/widget.h>
