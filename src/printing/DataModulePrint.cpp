// The data module's print routine: jobs go to the print queues, drained when the program ends.
#include "printing/PrintJob.h"
#include "printing/ReceiptFill.h"
#include "store/DataModule.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <mutex>

namespace tolka {

namespace {
// Long enough for a queue to take a job; a job stuck past it must not keep the program alive.
constexpr int kPrintDrainMs = 20000;
}

void DataModule::printFactor(qint64 factorId, qint64 printId) {
    static std::once_flag drainAtQuit;
    if (auto* app = QCoreApplication::instance()) {
        std::call_once(drainAtQuit, [app] {
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { printing::StopPrintQueues(kPrintDrainMs); });
        });
    }
    printing::PrintEnv env;
    env.reportsDir = printing::ReportsDir();
    env.settings = Settings().snapshot();
    env.pdfDir = qEnvironmentVariable("TOLKA_PRINT_TO_PDF_DIR");
    // Ctrl is read where the cashier acted (the main thread); a waiter's order never asks.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        env.showDialog = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    printing::QueuePrintJob(factorId, printId, env);
}

}  // namespace tolka
