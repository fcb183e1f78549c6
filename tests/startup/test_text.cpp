// SPDX-License-Identifier: GPL-3.0-or-later
// The shared text helpers: last path segments, suffixes and removals, with
// the edge cases the pages meet (trailing "/", the root, empty input, a
// removal that brings a new occurrence together).
#include "core/Text.hpp"

#include <gtest/gtest.h>

using namespace torvia;

TEST(TextHelpers, LastSegment) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/share/themes/Adwaita", "Adwaita"},
        {"/home/ann/.themes/Nord/", "Nord"},
        {"Nord//", "Nord"},
        {"default", "default"},
        {"/", ""},
        {"", ""},
    };
    for (const auto& [path, want] : cases) EXPECT_EQ(text::lastSegment(path), want) << path;
}

TEST(TextHelpers, EndsWithAndStripAll) {
    EXPECT_TRUE(text::endsWith("wall.jpeg", ".jpeg"));
    EXPECT_FALSE(text::endsWith("jpeg", ".jpeg"));
    EXPECT_TRUE(text::endsWith("x", ""));
    EXPECT_EQ(text::stripAll("the theme", "the"), " me");
    EXPECT_EQ(text::stripAll("ththee", "the"), "");
    EXPECT_EQ(text::stripAll("a.b.c", "."), "abc");
    EXPECT_EQ(text::stripAll("same", ""), "same");
}
