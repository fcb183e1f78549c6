// SPDX-License-Identifier: GPL-3.0-or-later
// Test helper: loads the settings document of the given home folder and
// writes it again and again with growing content, until killed.
#include "core/AppData.hpp"
#include "core/SystemInfo.hpp"
#include "support/RunUntilDone.hpp"

#include <iostream>
#include <string>

using namespace torvia;

namespace {

Task<void> loop() {
    co_await AppData::fetchDataFile();
    co_await AppData::settled();
    std::cout << "writing" << std::endl;
    for (long i = 0;; ++i) {
        AppData::DataFile["count"] = i;
        AppData::DataFile["text"] = std::string(static_cast<size_t>(i % 2000) * 20, "ab✓ü"[i % 4]);
        AppData::DataFile.erase("k" + std::to_string(i % 50));
        AppData::DataFile["k" + std::to_string(i % 50)] = i;
        co_await AppData::writeDataFile();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    SystemInfo::homeDir = argv[1];
    runUntilDone(loop());
}
