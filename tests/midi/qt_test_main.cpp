// GoogleTest main with a Qt application object, so that the ports' posted
// notifications can be delivered by processing events, and a temporary home
// for the settings the windows and ports keep.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "temporary_home.h"

#ifdef KORVANE_TEST_WIDGETS
#include <QApplication>
#endif

int main(int argc, char** argv) {
    const korvane::testing::TemporaryHome home;
    ::testing::InitGoogleTest(&argc, argv);
#ifdef KORVANE_TEST_WIDGETS
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
