// SPDX-License-Identifier: GPL-3.0-or-later
// Precompiled for the layers below the toolkit (platform, core): the
// standard library, GLib's C++ bindings and JSON, which every file of theirs
// parses again otherwise. Nothing here is needed to build: each file still
// includes what it uses (a build with -Db_pch=false proves it).

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <coroutine>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <giomm.h>
#include <nlohmann/json.hpp>
