#pragma once
// Printers for the print tests: a private CUPS scheduler of the test's own (its socket and files
// in a temporary folder, no port) with PDF queues "kitchen" and "counter" writing files; where no
// CUPS is installed, the jobs render straight to PDF files through QPrinter instead.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tolka::test {

class PrintQueues {
public:
    // Starts the scheduler (or chooses the PDF-file form). Must run before anything asks the
    // print system a question, since the CUPS client settles its server once per process.
    PrintQueues();
    ~PrintQueues();
    // The one of the test program, started in its main().
    static PrintQueues* shared;

    bool usesCups() const { return cups_; }
    QString setupError() const { return error_; }
    // Where a job printed on `printer` lands; the PDF-file form also needs it in PrintEnv.
    QString pdfPath(const QString& printer) const;
    QString pdfDir() const { return cups_ ? QString() : out_; }
    // The default printer's name in this form.
    QString defaultPrinter() const { return cups_ ? QStringLiteral("counter") : QStringLiteral("default"); }
    // Removes earlier outputs.
    void clearOutputs();
    // Waits until the scheduler has no job left (generous deadline). False on time-out.
    bool waitIdle(int timeoutMs = 60000);
    // Removes a queue from the system (a printer that was unplugged and deleted).
    bool removeQueue(const QString& name);
    // A queue that refuses every job (cupsreject), and one whose device cannot be written, so
    // that it aborts every job it took. False without the scheduler.
    bool addRefusingQueue(const QString& name);
    bool addAbortingQueue(const QString& name);

    // The text of a PDF as pdftotext reads it (layout kept), empty when it is not there.
    static QString pdfText(const QString& path);
    static int pdfPages(const QString& path);
    // The first page as <pngBase>.png, for a person to look at.
    static bool pdfToPng(const QString& path, const QString& pngBase);

private:
    bool run(const QString& program, const QStringList& args, QString* out = nullptr, int timeoutMs = 30000);
    QTemporaryDir dir_;
    QString out_, socket_;
    QProcess cupsd_;
    bool cups_ = false;
    QString error_;
};

// A number as receipts print it unless the print setting asks for Latin digits: Persian digits,
// "٬" between thousands ("1,250,000" → "۱٬۲۵۰٬۰۰۰"); other characters as they are.
inline QString Fa(const char* latin) {
    QString out;
    for (const char* c = latin; *c; ++c) {
        if (*c >= '0' && *c <= '9') out += QChar(char16_t(0x06F0 + (*c - '0')));
        else if (*c == ',') out += QChar(0x066C);
        else out += QLatin1Char(*c);
    }
    return out;
}

}  // namespace tolka::test
