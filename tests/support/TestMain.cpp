// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PageWiring.hpp"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Every test starts from the links the program really has.
    torvia::wirePageLinks();
    return RUN_ALL_TESTS();
}
