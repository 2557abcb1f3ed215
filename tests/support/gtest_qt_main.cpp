// GoogleTest entry for logic tests: a QCoreApplication so paths, timers and threads behave as
// in the program, without any window system.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
