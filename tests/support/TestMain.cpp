// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PageWiring.hpp"

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    // The locale of the environment, as the program takes it when GTK
    // starts; the look tests run once more under a German locale.
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    // Every test starts from the links the program really has.
    torvia::wirePageLinks();
    return RUN_ALL_TESTS();
}
