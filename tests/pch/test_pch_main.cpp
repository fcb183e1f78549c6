// SPDX-License-Identifier: GPL-3.0-or-later
// A test program without tests: it precompiles tests/pch/test_pch.hpp with
// the tests' flags (tests/meson.build) and is never run.
#include "test_pch.hpp"
