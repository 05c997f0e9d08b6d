// Entry point of the window and GL test programs: one QApplication for all tests, made
// after GoogleTest has read its own options (so listing the tests needs no display).

#include "render/SurfaceFormat.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    SetDefaultSurfaceFormat();  // as the program does
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
