// SPDX-License-Identifier: GPL-3.0-or-later
// Precompiled once for every test program (tests/meson.build): what the
// program's layers precompile, and GoogleTest. Nothing here is needed to
// build: each test still includes what it uses.

#include "../../src/pch/gtk_pch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
