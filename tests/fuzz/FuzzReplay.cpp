// SPDX-License-Identifier: GPL-3.0-or-later
// Replays every file of every fuzz target's corpus through the target, in
// the normal build: the inputs that once made a target fail stay fixed
// without clang. A failing input aborts the run; its path is the last line
// printed before.
#include "FuzzTarget.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;

namespace {

fs::path corpusRoot;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> filesOf(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(FuzzCorpus, EveryTargetHasACorpusAndEveryCorpusATarget) {
    std::set<std::string> names;
    for (const auto& t : torvia::fuzz::targets()) {
        names.insert(t.name);
        const fs::path folder = corpusRoot / t.name;
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_FALSE(filesOf(folder).empty()) << folder << " holds no input";
    }
    for (const auto& e : fs::directory_iterator(corpusRoot))
        EXPECT_TRUE(names.count(e.path().filename().string())) << e.path() << " belongs to no target";
}

TEST(FuzzCorpus, EveryInputRunsThroughItsTarget) {
    std::size_t inputs = 0;
    for (const auto& t : torvia::fuzz::targets()) {
        const fs::path folder = corpusRoot / t.name;
        if (!fs::is_directory(folder)) continue;
        for (const fs::path& file : filesOf(folder)) {
            std::cerr << "replaying " << file.string() << std::endl;
            const std::string input = readAll(file);
            t.entry(input);
            ++inputs;
        }
    }
    std::cerr << inputs << " inputs replayed through " << torvia::fuzz::targets().size() << " targets" << std::endl;
    EXPECT_GT(inputs, 0u);
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " CORPUS-FOLDER" << std::endl;
        return 2;
    }
    corpusRoot = argv[1];
    return RUN_ALL_TESTS();
}
