// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that sets the program's page links (ui/PageLinks.hpp) to
// their production values. The program calls it once before its first
// window; the test programs call it before their tests, so every test runs
// against the links the program really has.
#pragma once

namespace torvia {

void wirePageLinks();

} // namespace torvia
