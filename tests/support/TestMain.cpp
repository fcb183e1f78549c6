#include <gtest/gtest.h>

#include <glib.h>

#include <clocale>

int main(int argc, char** argv) {
    // The locale of the environment, as the program takes it when GTK
    // starts; the look tests run once more under a German locale.
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
