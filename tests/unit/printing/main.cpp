// Print tests paint text: they need a QGuiApplication (offscreen), not only a core application.
#include "PrintQueues.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Before any test touches the print system: its client settles its server once.
    tolka::test::PrintQueues queues;
    tolka::test::PrintQueues::shared = &queues;
    const int rc = RUN_ALL_TESTS();
    tolka::test::PrintQueues::shared = nullptr;
    return rc;
}
