// SPDX-License-Identifier: GPL-3.0-or-later
// The main() of the tests of the layers below ui, which link no GTK and so
// set no page links (TestMain.cpp does for the others).
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    // The locale of the environment, as the program takes it when GTK
    // starts in the others.
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
