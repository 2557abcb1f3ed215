#pragma once
// One receipt print job: the factor's lines, routed by the Printers rows, each printer with its
// template, copies and goods group. RunPrintJob runs on the caller's thread; QueuePrintJob
// reads the factor on the print queue's thread and hands each printer its part on that printer's
// own queue. Every failure is logged with the printer's name and told in a toast.
#include "store/SettingsCache.h"

#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;

namespace tolka::printing {

struct PrintEnv {
    QString reportsDir;         // Reports folder
    SettingsValues settings;    // snapshot at the start of the job
    bool showDialog = false;    // Ctrl was held: the print dialog of each printer is shown
    // Testing without a print system: each printer's output goes to <pdfDir>/<name>-f<factor>.pdf.
    QString pdfDir;
};

struct PrinterOutcome {
    QString printer;
    qint64 printId = 0;  // Printers.ID; 0 for the default printer
    bool printed = false;
    bool skipped = false;  // no line of its group
    QString error;         // why it did not print
    QString notice;        // printed, but not as the template asked (a roll on several pages)
};

struct PrintJobResult {
    bool hadLines = false;
    QList<PrinterOutcome> printers;
};

PrintJobResult RunPrintJob(qint64 factorId, qint64 printId, const PrintEnv& env);

// The print dialog offered when Ctrl is held (installed by the window layer; runs on the main
// thread). Returns false when the user cancelled.
using PrintDialogHook = std::function<bool(QPrinter* printer)>;
void SetPrintDialogHook(PrintDialogHook hook);

// Queues a job and returns at once. One thread reads the jobs in the order they came, and one
// thread per printer prints them in that order: a burst of orders costs no thread, and the
// kitchen gets its tickets in the order the orders came.
void QueuePrintJob(qint64 factorId, qint64 printId, const PrintEnv& env);
// Jobs queued and not yet printed (or failed) on every printer.
int RunningPrintJobs();
// False when jobs were still running after `timeoutMs`.
bool WaitPrintJobsIdle(int timeoutMs);
// The print threads now (the reader and one per printer used so far).
int PrintThreadCount();
// At the program's end: waits up to `timeoutMs` for the queued jobs, then ends the threads.
void StopPrintQueues(int timeoutMs);

// The installed printers and the default one, as the print system knows them now.
QStringList InstalledPrinters();
QString DefaultPrinterName();

// The desk's "چاپ" and "طراحی" submenus: one entry per Printers row (table order).
struct PrintMenuEntry {
    qint64 printId = 0;
    QString caption;       // PrintName + " (" + PrinterName + ")"
    QString templatePath;  // the row's template, or the default one when its file is missing
};
// With no Printers row, the one entry is the default printer (print id 0) with the receipt.
QList<PrintMenuEntry> PrintMenuEntries(const QString& reportsDir);
// The designer's entries: the rows' templates, then every other template of the Reports folder
// (the supplied ones among them), so each can be opened before a row uses it.
QList<PrintMenuEntry> DesignMenuEntries(const QString& reportsDir);

}  // namespace tolka::printing
