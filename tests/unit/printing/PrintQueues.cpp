/*
 * Runs the print tests against a private CUPS scheduler when the machine has one, and otherwise
 * falls back to plain PDF files in a temporary folder. The constructor checks the prerequisites,
 * writes two config files into the temporary root, and starts cupsd in the foreground. It then
 * points this process's CUPS client at the scheduler's socket, polls until the scheduler answers,
 * and adds the "kitchen" and "counter" queues. Once socket_ is set, every command-line client goes
 * through run, which adds the socket as the server. pdfPath, pdfDir and the queue helpers choose
 * their form from socket_ and cups_, so those two fields are the shared state. The static helpers
 * call the pdftotext, pdfinfo and pdftoppm tools on output files.
 */
#include "PrintQueues.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace tolka::test {

namespace {

// Its presence is one of the conditions for using CUPS, and every queue added here uses it as its
// PPD.
const char* kPdfPpd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// True only when the file opened and every byte was written; the constructor ignores the result.
bool writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Searches only the two system folders, not PATH; an empty result makes the constructor choose the
// PDF-file form.
QString cupsdPath() {
    const QString p = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return p;
}

}  // namespace

PrintQueues* PrintQueues::shared = nullptr;

// out_ is created before the capability check so that the PDF-file form also has a folder to write
// to.
PrintQueues::PrintQueues() {
    const QString root = dir_.path();
    out_ = root + QStringLiteral("/out");
    QDir().mkpath(out_);
    // The scheduler's filters run as its own user: the folders must be reachable.
    QFile::setPermissions(root, QFileDevice::Permissions(0x7755));
    QFile::setPermissions(out_, QFileDevice::Permissions(0x7777));

    // All four must hold: setting TOLKA_PRINT_TESTS_WITHOUT_CUPS to any non-empty value forces the
    // PDF-file form even where CUPS is installed.
    const bool canRun = !cupsdPath().isEmpty() && QFile::exists(QLatin1String(kPdfPpd)) &&
                        !QStandardPaths::findExecutable(QStringLiteral("lpadmin")).isEmpty() &&
                        qEnvironmentVariable("TOLKA_PRINT_TESTS_WITHOUT_CUPS").isEmpty();
    // This return leaves socket_ empty and cups_ false, which selects the PDF-file form; error_
    // stays empty because this is not a failure.
    if (!canRun) return;

    // Set before the first run call, so every client command from here on gets "-h" with this
    // socket.
    socket_ = root + QStringLiteral("/cups.sock");
    // These are the folders that cups-files.conf names; they must exist before cupsd starts.
    for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "ppd"}) QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    const QByteArray r = root.toUtf8();
    // The scheduler listens on the socket path only. The allow-all location and policy let this
    // process's lpadmin and cupsreject calls through without authentication.
    writeFile(root + QStringLiteral("/cupsd.conf"),
              "Listen " + socket_.toUtf8() + "\n"
              "LogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\nJobRetryLimit 0\n"
              "PreserveJobHistory No\nMaxJobs 0\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  JobPrivateAccess default\n  JobPrivateValues default\n"
              "  SubscriptionPrivateAccess default\n  SubscriptionPrivateValues default\n"
              "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    writeFile(root + QStringLiteral("/cups-files.conf"),
              "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nTempDir " + r + "/spool/tmp\nCacheDir " + r +
                  "/cache\nStateDir " + r + "/state\nErrorLog " + r + "/log/error_log\nAccessLog " + r +
                  "/log/access_log\nPageLog " + r + "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\n");
    // cupsd's own output appears in the test program's stdout and stderr instead of being buffered
    // in QProcess.
    cupsd_.setProcessChannelMode(QProcess::ForwardedChannels);
    // -f keeps cupsd in the foreground, so QProcess owns it and the destructor can stop it.
    cupsd_.start(cupsdPath(), {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                               QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
    // On failure error_ explains why and cups_ stays false.
    if (!cupsd_.waitForStarted(30000)) {
        error_ = QStringLiteral("cupsd did not start: ") + cupsd_.errorString();
        return;
    }
    // The client library of this process talks to our scheduler only.
    qputenv("CUPS_SERVER", socket_.toUtf8());
    // Polls every 50 ms for up to 60 s, and gives up early if cupsd has exited.
    QDeadlineTimer deadline(60000);
    QString status;
    // A failed lpstat call and a reply without "is running" both count as not ready yet.
    while (!run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &status, 10000) || !status.contains(QLatin1String("is running"))) {
        if (deadline.hasExpired() || cupsd_.state() != QProcess::Running) {
            error_ = QStringLiteral("the scheduler did not answer: ") + status;
            return;
        }
        QThread::msleep(50);
    }
    // The device URIs come from pdfPath, which in this form is out_/kitchen.pdf and
    // out_/counter.pdf.
    for (const QString& q : {QStringLiteral("kitchen"), QStringLiteral("counter")}) {
        if (!run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), q, QStringLiteral("-E"), QStringLiteral("-v"),
                                             QStringLiteral("file://") + pdfPath(q), QStringLiteral("-P"), QLatin1String(kPdfPpd)})) {
            error_ = QStringLiteral("lpadmin could not add ") + q;
            return;
        }
    }
    // Matches what defaultPrinter() reports when cups_ is true.
    if (!run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("counter")})) {
        error_ = QStringLiteral("lpadmin could not set the default printer");
        return;
    }
    // Reached only after every step has succeeded; any earlier return leaves the PDF-file form or
    // an error.
    cups_ = true;
}

// Asks cupsd to stop and waits up to 10 s, then kills it and waits up to 5 s more.
PrintQueues::~PrintQueues() {
    if (cupsd_.state() == QProcess::Running) {
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(10000)) cupsd_.kill();
        cupsd_.waitForFinished(5000);
    }
}

// Fills out with stdout followed by stderr, even when the exit code is non-zero, so callers can
// quote it in error_. True only on a normal exit with code 0.
bool PrintQueues::run(const QString& program, const QStringList& args, QString* out, int timeoutMs) {
    QProcess p;
    QStringList all = args;
    if (!socket_.isEmpty()) all = QStringList{QStringLiteral("-h"), socket_} + args;
    p.start(program, all);
    // On time-out the child is killed and out is left untouched.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// In the CUPS form the path is fixed per printer; in the PDF-file form it is found among the files
// already written.
QString PrintQueues::pdfPath(const QString& printer) const {
    if (!socket_.isEmpty()) return out_ + QLatin1Char('/') + printer + QStringLiteral(".pdf");
    // The PDF-file form names each job's file after its factor; a test prints one per printer.
    const QStringList found = QDir(out_).entryList({printer + QStringLiteral("-f*.pdf")}, QDir::Files);
    // With no match it returns a path that does not exist, so pdfText returns empty for it.
    return out_ + QLatin1Char('/') + (found.isEmpty() ? printer + QStringLiteral("-none.pdf") : found.first());
}

// Removes only the files directly in out_, not folders.
void PrintQueues::clearOutputs() {
    QDir d(out_);
    for (const QString& f : d.entryList(QDir::Files)) d.remove(f);
}

// Without the scheduler there is no queue to wait on, so this is true at once. Otherwise it loops
// until lpstat -o prints nothing; a failed lpstat call counts as busy.
bool PrintQueues::waitIdle(int timeoutMs) {
    if (!cups_) return true;
    QDeadlineTimer deadline(timeoutMs);
    QString jobs;
    while (!run(QStringLiteral("lpstat"), {QStringLiteral("-o")}, &jobs, 10000) || !jobs.trimmed().isEmpty()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    return true;
}

bool PrintQueues::removeQueue(const QString& name) {
    // Always false without the scheduler.
    return cups_ && run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

// The queue is added enabled like the two defaults and then set to reject; any failed step
// short-circuits to false.
bool PrintQueues::addRefusingQueue(const QString& name) {
    return cups_ &&
           run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                           QStringLiteral("file://") + pdfPath(name), QStringLiteral("-P"), QLatin1String(kPdfPpd)}) &&
           run(QStringLiteral("cupsreject"), {name});
}

// The device path lies in a folder that is never created, and the abort-job error policy applies
// to every job the queue accepts.
bool PrintQueues::addAbortingQueue(const QString& name) {
    return cups_ && run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                                    QStringLiteral("file://") + dir_.path() + QStringLiteral("/no-such-folder/") + name + QStringLiteral(".pdf"),
                                                    QStringLiteral("-P"), QLatin1String(kPdfPpd), QStringLiteral("-o"),
                                                    QStringLiteral("printer-error-policy=abort-job")});
}

// Empty when the file is missing or pdftotext takes longer than 30 s; "-" sends the text to
// stdout.
QString PrintQueues::pdfText(const QString& path) {
    if (!QFile::exists(path)) return {};
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    // Qt's PDF writer maps each shaped Arabic-script glyph to its presentation form, and
    // pdftotext wraps right-to-left runs in direction marks: compatibility normalisation gives
    // back the letters themselves (the Persian yeh stays the Persian yeh), the marks carry no text.
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Strips LRM, RLM, the embedding and override controls, and the isolate controls.
    text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]")));
    return text;
}

// -1 when pdfinfo times out or its output has no "Pages:" line.
int PrintQueues::pdfPages(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(30000)) return -1;
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace tolka::test

namespace tolka::test {

// Creates pngBase's folder first. -singlefile writes only the first page, at 150 dpi. True only
// when pdftoppm finishes within 60 s with exit code 0.
bool PrintQueues::pdfToPng(const QString& path, const QString& pngBase) {
    QDir().mkpath(QFileInfo(pngBase).path());
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"),
                                         QStringLiteral("-singlefile"), path, pngBase});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

}  // namespace tolka::test
