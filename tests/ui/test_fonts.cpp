// SPDX-License-Identifier: GPL-3.0-or-later
// The app's fonts are found by family once their folder is added; a missing
// folder leaves the system fonts.
#include "platform/Fonts.hpp"
#include "support/TempHome.hpp"
#include "torvia_config.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace torvia;

TEST(Fonts, MissingFolderAddsNothing) {
    test::TempHome h;
    EXPECT_FALSE(Fonts::addFolder(h.at("nothing here")));
    h.write("empty/readme.txt", "no fonts");
    EXPECT_FALSE(Fonts::addFolder(h.at("empty")));
    EXPECT_EQ(Fonts::addFirst({h.at("nothing here"), h.at("empty")}), "");
    EXPECT_FALSE(Fonts::hasFamily("Audiowide Not A Font"));
}

TEST(Fonts, FetchedFontsLoadByFamily) {
    std::string src = TORVIA_SOURCE_FONTS_DIR;
    // The set-up fetches them; without them this test has nothing to show.
    ASSERT_TRUE(std::filesystem::exists(src + "/audiowide-latin-400-normal.ttf"))
        << "fonts not fetched into " << src << " (tools/fetch-fonts.sh)";
    test::TempHome h;
    std::filesystem::create_directories(h.at("fonts"));
    for (auto* f :
         {"audiowide-latin-400-normal.ttf", "lexend-deca-latin-300-normal.ttf", "gruppo-latin-400-normal.ttf"})
        std::filesystem::copy_file(src + "/" + f, h.at(std::string("fonts/") + f));
    EXPECT_EQ(Fonts::addFirst({h.at("missing"), h.at("fonts")}), h.at("fonts"));
    EXPECT_TRUE(Fonts::hasFamily("Audiowide"));
    EXPECT_TRUE(Fonts::hasFamily("Lexend Deca"));
    EXPECT_TRUE(Fonts::hasFamily("Gruppo"));
}
