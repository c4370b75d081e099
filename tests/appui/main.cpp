// The app window's tests: a QApplication on the offscreen platform, and the shared settings
// suite bound to the test's container before any test changes MORVALINE_HOME.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/core/SettingsSuite.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    morv::SettingsSuite::shared();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
