#include "printing/PrintJob.h"

#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "printing/PrintSettings.h"
#include "printing/QueueJobs.h"
#include "printing/ReceiptFill.h"
#include "store/Database.h"
#include "store/Workers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPrinter>
#include <QPrinterInfo>
#include <QMap>
#include <QPair>
#include <QSqlRecord>
#include <QThread>
#include <condition_variable>
#include <algorithm>
#include <atomic>
#include <map>
#include <vector>
#include <memory>
#include <mutex>

namespace tolka::printing {

namespace {

// Qt's print-system plugin is not documented as safe to enter from several threads at once:
// looking printers up and configuring a QPrinter go one at a time; painting does not.
// Print threads may still be at work while the program's statics are destroyed at exit (a job
// in a driver call, the follower between polls): what they touch is made once and never destroyed.
QMutex& printSystemLock() {
    static QMutex* m = new QMutex;
    return *m;
}

QMutex& g_hookLock = *new QMutex;
PrintDialogHook& g_dialogHook = *new PrintDialogHook;

std::mutex& g_jobsLock = *new std::mutex;
std::condition_variable& g_jobsIdle = *new std::condition_variable;
int g_jobs = 0;  // queued jobs not yet read, plus printer parts not yet printed

void jobStarted() {
    std::lock_guard l(g_jobsLock);
    ++g_jobs;
}
void jobEnded() {
    std::lock_guard l(g_jobsLock);
    if (--g_jobs == 0) g_jobsIdle.notify_all();
}

// The queues live as long as the program: a thread left in a print system call at the end
// must never meet a destroyed queue.
std::mutex g_queuesLock;
Workers* g_reader = nullptr;
std::map<QString, Workers*>* g_printerQueues = nullptr;

Workers& readerQueue() {
    std::lock_guard l(g_queuesLock);
    if (!g_reader) g_reader = new Workers("print-read", 1);
    return *g_reader;
}

Workers& printerQueue(const QString& printer) {
    std::lock_guard l(g_queuesLock);
    if (!g_printerQueues) g_printerQueues = new std::map<QString, Workers*>;
    Workers*& q = (*g_printerQueues)[printer];
    if (!q) q = new Workers("print-" + printer.toUtf8().left(9), 1);
    return *q;
}

// Jobs handed to a system queue, followed to their end on one thread: a queue that aborts or
// cancels a ticket after taking it is reported like any other failure.
constexpr int kFollowMs = 120000;
constexpr int kFollowStepMs = 300;

struct FollowedJob {
    QString printer;
    int jobId = 0;
    qint64 factorId = 0;
    QElapsedTimer since;
};

std::mutex& g_followLock = *new std::mutex;
std::vector<FollowedJob>& g_followed = *new std::vector<FollowedJob>;
bool g_following = false;
Workers* g_follower = nullptr;

void reportOutcome(const PrinterOutcome& o, qint64 factorId);
void jobEnded();
void jobStarted();

void followAll() {
    for (;;) {
        std::vector<FollowedJob> now;
        {
            std::lock_guard l(g_followLock);
            if (g_followed.empty()) {
                g_following = false;
                return;
            }
            now = g_followed;
        }
        std::vector<int> ended;
        for (const FollowedJob& f : now) {
            const std::optional<QueueJob> j = QueueJobNow(f.printer, f.jobId);
            const bool failed = j && j->state == QueueJobState::Failed;
            const bool done = !j || j->state == QueueJobState::Done;  // a job the queue forgot has ended
            if (failed) {
                PrinterOutcome o;
                o.printer = f.printer;
                o.error = j->why;
                reportOutcome(o, f.factorId);
            } else if (!done && f.since.elapsed() > kFollowMs) {
                WriteErrorLog(QStringLiteral("printFactor> %1 (factor %2): the job still waits in the queue")
                                  .arg(f.printer, QString::number(f.factorId)));
            } else if (!done) {
                continue;
            }
            ended.push_back(f.jobId);
        }
        {
            std::lock_guard l(g_followLock);
            for (int id : ended)
                g_followed.erase(std::remove_if(g_followed.begin(), g_followed.end(), [id](const FollowedJob& f) { return f.jobId == id; }),
                                 g_followed.end());
        }
        for (size_t i = 0; i < ended.size(); ++i) jobEnded();
        QThread::msleep(kFollowStepMs);
    }
}

void follow(const QString& printer, int jobId, qint64 factorId) {
    jobStarted();
    std::lock_guard l(g_followLock);
    FollowedJob f{printer, jobId, factorId, {}};
    f.since.start();
    g_followed.push_back(f);
    if (g_following) return;
    g_following = true;
    {
        std::lock_guard q(g_queuesLock);
        if (!g_follower) g_follower = new Workers("print-follow", 1);
    }
    if (!g_follower->post(&followAll)) g_following = false;
}

// A title no other job has, so the queue's job can be found again.
QString jobTitle(qint64 factorId, const QString& printer) {
    static std::atomic<quint64> serial{0};
    return QStringLiteral("TolkaVesk receipt %1 %2 #%3-%4")
        .arg(factorId)
        .arg(printer)
        .arg(QCoreApplication::applicationPid())
        .arg(++serial);
}

// The unit price column is the price the line was charged, so that the lines add up whatever
// the catalogue says now.
DataSet readLines(qint64 factorId) {
    QSqlQuery q = Exec(Db(),
                       QStringLiteral("select StuffList.*,StuffList.FinalCount as StuffCount,StuffList.SumPriceBeforeDis as "
                                      "StuffPriceSum,Stuff.STF_GRP,Stuff.STF_Name as StuffName,StuffList.UnitPrice as STF_SalePrice,"
                                      "Stuff.STF_SalePrice2 as StuffPrice2 from StuffList inner join Stuff on "
                                      "StuffList.StuffID = Stuff.ID where StuffList.FactorID=:FactorID order by StuffList.ID"),
                       {{"FactorID", factorId}});
    return ToDataSet(q);
}

DataSet onlyGroup(const DataSet& all, qint64 group) {
    DataSet ds;
    ds.columns = all.columns;
    const int c = all.column(QStringLiteral("STF_GRP"));
    for (const QVariantList& r : all.rows)
        if (c >= 0 && r.value(c).toLongLong() == group) ds.rows << r;
    return ds;
}

QList<PrinterRowView> readPrinters(qint64 printId) {
    // The id is bound, not appended to the statement text.
    QSqlQuery q = printId != 0 ? Exec(Db(), QStringLiteral("select * from Printers where ID=:ID"), {{"ID", printId}})
                               : Exec(Db(), QStringLiteral("select * from Printers order by ID"));
    QList<PrinterRowView> rows;
    while (q.next()) rows << PrinterRowFrom(q);
    return rows;
}

bool askDialog(QPrinter* printer) {
    PrintDialogHook hook;
    {
        QMutexLocker l(&g_hookLock);
        hook = g_dialogHook;
    }
    if (!hook || !QCoreApplication::instance()) return true;
    bool accepted = true;
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) return hook(printer);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { accepted = hook(printer); }, Qt::BlockingQueuedConnection);
    return accepted;
}

QString safeFileName(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_')) c = QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("printer") : out;
}

// A file of its own for every job: a reprint or a second ticket never overwrites the first.
QString pdfFileFor(const QString& dir, const QString& printer, qint64 factorId) {
    static QMutex lock;
    QMutexLocker l(&lock);
    static quint64 serial = 0;
    const QString base = QStringLiteral("%1-f%2").arg(safeFileName(printer)).arg(factorId);
    QString path = QDir(dir).filePath(base + QStringLiteral(".pdf"));
    // A reprint: the moment and a serial name it, one look at the folder whatever it holds.
    while (QFileInfo::exists(path))
        path = QDir(dir).filePath(QStringLiteral("%1-%2-%3.pdf").arg(base).arg(QDateTime::currentMSecsSinceEpoch()).arg(++serial));
    QFile reserve(path);  // taken now, before another job looks
    reserve.open(QIODevice::WriteOnly);
    return path;
}

// One printer of the job: the template, the factor's objects, the footer, the printer.
void printOn(PrinterOutcome& out, qint64 factorId, const QString& templatePath, int copies, const DataSet& lines, const QSqlRecord& factor,
             const PrintEnv& env, const QString& title = QString()) {
    ReportTemplate t;
    QString error;
    if (!LoadTemplateKept(templatePath, &t, &error)) {
        out.error = error;
        return;
    }
    if (!factor.isEmpty()) FillFromFactor(t, factor, env.settings);
    if (!title.isEmpty())
        if (ReportObject* o = t.object(QStringLiteral("Memo33"))) o->text = title;
    if (!AddFooterLine(t)) {
        WriteErrorLog(QStringLiteral("frxReportBillBeginDoc> تغییر دهید Footer1 نام فوتر برنامه را به"));
        out.error = QStringLiteral("the template %1 has no band named Footer1").arg(QFileInfo(templatePath).fileName());
        return;
    }
    ReportData data;
    data.insert(QLatin1String(kLinesDataSet), lines);

    std::unique_ptr<QPrinter> owned;
    {
        QMutexLocker l(&printSystemLock());
        owned = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrinter& printer = *owned;
        if (!env.pdfDir.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfFileFor(env.pdfDir, out.printer, factorId));
        } else {
            // A printer removed from the system fails here at once instead of waiting on it.
            if (!QPrinterInfo::availablePrinterNames().contains(out.printer)) {
                out.error = QStringLiteral("the printer is not installed");
                return;
            }
            printer.setPrinterName(out.printer);
            if (printer.printerName() != out.printer) {
                out.error = QStringLiteral("the print system refused the printer");
                return;
            }
        }
        printer.setCopyCount(std::max(1, copies));
        printer.setDocName(jobTitle(factorId, out.printer));
    }
    QPrinter& printer = *owned;
    if (env.showDialog && !askDialog(&printer)) return;  // cancelled by the cashier: not a failure
    QString notice;
    if (!PrintReport(t, data, &printer, &error, env.pdfDir.isEmpty() ? 1 : std::max(1, copies), &notice)) {
        out.error = error;
        return;
    }
    out.printed = true;
    out.notice = notice;
    if (env.pdfDir.isEmpty() && printer.outputFormat() == QPrinter::NativeFormat && CanFollowQueueJobs()) {
        // Handed to the queue: found there, or the queue refused it.
        const std::optional<QueueJob> job = FindQueueJob(out.printer, printer.docName());
        if (!job) {
            out.printed = false;
            out.error = QStringLiteral("the print queue refused the job");
            return;
        }
        if (job->state == QueueJobState::Failed) {
            out.printed = false;
            out.error = job->why;
            return;
        }
        if (job->state != QueueJobState::Done) follow(out.printer, job->id, factorId);
    }
    if (!notice.isEmpty())
        WriteErrorLog(QStringLiteral("printFactor> %1 (factor %2): %3").arg(out.printer, QString::number(factorId), notice));
}

}  // namespace

namespace {

// One printer's part of a job, read from the store before anything prints.
// A kitchen's line as it was sent: the goods and the note make the line, the count is what changes.
using SentKey = QPair<qint64, QString>;
struct SentLine {
    QString name;
    double count = 0;
};
using SentLines = QMap<SentKey, SentLine>;

SentLines sentLinesOf(const DataSet& lines) {
    SentLines out;
    for (int r = 0; r < lines.rows.size(); ++r) {
        SentLine& l = out[{lines.value(r, QStringLiteral("StuffID")).toLongLong(), lines.value(r, QStringLiteral("Des")).toString().trimmed()}];
        l.name = lines.value(r, QStringLiteral("StuffName")).toString();
        l.count += lines.value(r, QStringLiteral("StuffCount")).toDouble();
    }
    return out;
}

// What the printer was sent of the factor before; empty when it never printed it.
SentLines sentBefore(qint64 factorId, const QString& printer) {
    QSqlQuery q = Exec(Db(),
                       QStringLiteral("select p.StuffID, p.Des, sum(p.CountNo), ifnull(s.STF_Name,'') from PrintedLines p left join "
                                      "Stuff s on s.ID = p.StuffID where p.FactorID=:f and p.PrinterName=:p group by p.StuffID, p.Des"),
                       {{"f", factorId}, {"p", printer}});
    SentLines out;
    while (q.next()) out[{q.value(0).toLongLong(), q.value(1).toString()}] = {q.value(3).toString(), q.value(2).toDouble()};
    return out;
}

void recordSent(qint64 factorId, const QString& printer, const SentLines& lines) {
    const QDateTime now = QDateTime::currentDateTime();
    WriteTransaction tx;
    Exec(tx.db(), QStringLiteral("delete from PrintedLines where FactorID=:f and PrinterName=:p"), {{"f", factorId}, {"p", printer}});
    for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        Exec(tx.db(),
             QStringLiteral("insert into PrintedLines(FactorID,PrinterName,StuffID,CountNo,Des,PrintedDate,PrintedTime) "
                            "values(:f,:p,:s,:c,:d,:date,:time)"),
             {{"f", factorId}, {"p", printer}, {"s", it.key().first}, {"c", it.value().count}, {"d", it.key().second},
              {"date", now.date().toString(Qt::ISODate)}, {"time", now.time().toString(QStringLiteral("HH:mm:ss"))}});
    tx.commit();
}

QString countText(double c) { return QString::number(c, 'g', 6); }

// The change ticket's lines: added, removed, and counts changed (old → new), nothing else.
DataSet changeLines(const SentLines& before, const SentLines& now) {
    DataSet ds;
    ds.columns = {QStringLiteral("StuffName"), QStringLiteral("StuffCount"), QStringLiteral("Des")};
    QList<SentKey> keys = now.keys();
    for (const SentKey& k : before.keys())
        if (!now.contains(k)) keys << k;
    for (const SentKey& k : keys) {
        const double was = before.value(k).count, is = now.value(k).count;
        if (qFuzzyCompare(1.0 + was, 1.0 + is)) continue;
        const QString name = now.contains(k) ? now.value(k).name : before.value(k).name;
        if (was == 0) ds.rows << QVariantList{QStringLiteral("+ اضافه: ") + name, countText(is), k.second};
        else if (is == 0) ds.rows << QVariantList{QStringLiteral("× حذف: ") + name, countText(was), k.second};
        else ds.rows << QVariantList{QStringLiteral("تغییر: ") + name, QStringLiteral("%1 ← %2").arg(countText(is), countText(was)), k.second};
    }
    return ds;
}

struct PrinterPart {
    PrinterOutcome out;
    QString templatePath;
    int copies = 1;
    bool kitchen = false;  // a goods group's printer: what it was sent is kept
    bool againstSent = false;  // prints only what changed when the printer had the factor already
    QString title;         // "تغییر سفارش" on a change ticket
    SentLines sent;        // the group's lines now, kept once printed
    DataSet lines;
};

struct PrintPlan {
    bool hadLines = false;
    QSqlRecord factor;
    QList<PrinterPart> parts;  // a part whose outcome is already known (skipped, failed) is not printed
};

bool decided(const PrinterOutcome& o) { return o.skipped || o.printed || !o.error.isEmpty(); }

PrintPlan planPrintJob(qint64 factorId, qint64 printId, const PrintEnv& env) {
    PrintPlan plan;
    try {
        const DataSet lines = readLines(factorId);
        if (lines.rows.isEmpty()) return plan;
        plan.hadLines = true;
        if (factorId != 0) {
            QSqlQuery q = Exec(Db(),
                               QStringLiteral("select Factor.*, Garsons.dispName as GarsonName from Factor left join Garsons on "
                                              "Garsons.ID = Factor.FC_GarsonID and Factor.FC_GarsonID <> 0 where Factor.ID=:ID"),
                               {{"ID", factorId}});
            if (q.next()) plan.factor = q.record();
        }
        const QList<PrinterRowView> rows = readPrinters(printId);
        if (rows.isEmpty()) {
            PrinterPart part;
            {
                QMutexLocker l(&printSystemLock());
                part.out.printer = env.pdfDir.isEmpty() ? QPrinterInfo::defaultPrinterName() : QStringLiteral("default");
            }
            if (part.out.printer.isEmpty()) part.out.error = QStringLiteral("no default printer is set");
            part.templatePath = DefaultTemplatePath(env.reportsDir);
            part.lines = lines;
            plan.parts << part;
        }
        for (const PrinterRowView& r : rows) {
            PrinterPart part;
            part.out.printer = r.printerName;
            part.out.printId = r.id;
            part.lines = r.groupId > 0 ? onlyGroup(lines, r.groupId) : lines;
            part.templatePath = TemplatePathFor(env.reportsDir, r.printFile);
            part.copies = r.printCount;
            part.kitchen = r.groupId > 0;
            if (part.kitchen) part.sent = sentLinesOf(part.lines);
            // After an edit the kitchen gets what changed, not the order again; a reprint from the
            // menu (a chosen printer) is the whole ticket. What changed is read on the printer's
            // own queue, after the jobs before it there have printed and kept what they sent.
            part.againstSent = part.kitchen && printId == 0 && factorId != 0;
            part.out.skipped = part.lines.rows.isEmpty() && !part.againstSent;
            plan.parts << part;
        }
    } catch (const std::exception& e) {
        PrinterPart part;
        part.out.error = QString::fromUtf8(e.what());
        plan.parts << part;
    }
    return plan;
}

void printPart(PrinterPart& part, qint64 factorId, const QSqlRecord& factor, const PrintEnv& env) {
    try {
        if (part.againstSent) {
            const SentLines before = sentBefore(factorId, part.out.printer);
            if (!before.isEmpty()) {
                part.lines = changeLines(before, part.sent);
                part.title = QStringLiteral("تغییر سفارش");
            }
            if (part.lines.rows.isEmpty()) {
                part.out.skipped = true;  // nothing of its group, or nothing changed
                return;
            }
        }
        printOn(part.out, factorId, part.templatePath, part.copies, part.lines, factor, env, part.title);
        if (part.out.printed && part.kitchen && factorId != 0) recordSent(factorId, part.out.printer, part.sent);
    } catch (const std::exception& e) {
        part.out.error = QString::fromUtf8(e.what());
    }
}

void reportOutcome(const PrinterOutcome& o, qint64 factorId) {
    if (o.error.isEmpty()) return;
    // The sale is kept whatever happens here; the cashier learns which printer missed it.
    WriteErrorLog(QStringLiteral("printFactor> %1 (factor %2): %3").arg(o.printer, QString::number(factorId), o.error));
    ShowMyToast(6, o.printer.isEmpty() ? QStringLiteral("چاپ فاکتور انجام نشد")
                                       : QStringLiteral("چاپ روی چاپگر %1 انجام نشد").arg(o.printer));
}

}  // namespace

PrintJobResult RunPrintJob(qint64 factorId, qint64 printId, const PrintEnv& env) {
    PrintPlan plan = planPrintJob(factorId, printId, env);
    PrintJobResult result;
    result.hadLines = plan.hadLines;
    for (PrinterPart& part : plan.parts) {
        if (!decided(part.out)) printPart(part, factorId, plan.factor, env);
        reportOutcome(part.out, factorId);
        result.printers << part.out;
    }
    return result;
}

void QueuePrintJob(qint64 factorId, qint64 printId, const PrintEnv& env) {
    jobStarted();
    const bool queued = readerQueue().post([factorId, printId, env] {
        PrintPlan plan = planPrintJob(factorId, printId, env);
        auto factor = std::make_shared<const QSqlRecord>(plan.factor);
        for (PrinterPart& part : plan.parts) {
            if (decided(part.out)) {
                reportOutcome(part.out, factorId);
                continue;
            }
            jobStarted();
            const bool taken = printerQueue(part.out.printer).post([part = std::move(part), factor, factorId, env]() mutable {
                printPart(part, factorId, *factor, env);
                reportOutcome(part.out, factorId);
                jobEnded();
            });
            if (!taken) jobEnded();
        }
        jobEnded();
    });
    if (!queued) jobEnded();
}

void SetPrintDialogHook(PrintDialogHook hook) {
    QMutexLocker l(&g_hookLock);
    g_dialogHook = std::move(hook);
}

int RunningPrintJobs() {
    std::lock_guard l(g_jobsLock);
    return g_jobs;
}

bool WaitPrintJobsIdle(int timeoutMs) {
    std::unique_lock l(g_jobsLock);
    return g_jobsIdle.wait_for(l, std::chrono::milliseconds(timeoutMs), [] { return g_jobs == 0; });
}

int PrintThreadCount() {
    std::lock_guard l(g_queuesLock);
    int n = g_reader ? g_reader->threadCount() : 0;
    if (g_printerQueues)
        for (const auto& [name, q] : *g_printerQueues) n += q->threadCount();
    return n;
}

void StopPrintQueues(int timeoutMs) {
    WaitPrintJobsIdle(timeoutMs);
    std::lock_guard l(g_queuesLock);
    // Threads still in a print call are left to end by themselves; idle ones end now and close
    // their store connections.
    if (g_reader) g_reader->shutDown(0);
    if (g_printerQueues)
        for (const auto& [name, q] : *g_printerQueues) q->shutDown(0);
}

QStringList InstalledPrinters() {
    QMutexLocker l(&printSystemLock());
    return QPrinterInfo::availablePrinterNames();
}

QString DefaultPrinterName() {
    QMutexLocker l(&printSystemLock());
    return QPrinterInfo::defaultPrinterName();
}

QList<PrintMenuEntry> PrintMenuEntries(const QString& reportsDir) {
    QList<PrintMenuEntry> entries;
    for (const PrinterRowView& r : readPrinters(0))
        entries << PrintMenuEntry{r.id, r.printName + QStringLiteral(" (") + r.printerName + QLatin1Char(')'),
                                  TemplatePathFor(reportsDir, r.printFile)};
    if (entries.isEmpty()) {
        const QString printer = DefaultPrinterName();
        entries << PrintMenuEntry{0, printer.isEmpty() ? QStringLiteral("چاپگر پیش فرض")
                                                       : QStringLiteral("چاپگر پیش فرض (") + printer + QLatin1Char(')'),
                                  DefaultTemplatePath(reportsDir)};
    }
    return entries;
}

QList<PrintMenuEntry> DesignMenuEntries(const QString& reportsDir) {
    QList<PrintMenuEntry> entries;
    QStringList listed;
    for (const PrinterRowView& r : readPrinters(0)) {
        const QString path = TemplatePathFor(reportsDir, r.printFile);
        entries << PrintMenuEntry{r.id, r.printName + QStringLiteral(" (") + r.printerName + QLatin1Char(')'), path};
        listed << QFileInfo(path).absoluteFilePath();
    }
    const QFileInfoList files =
        QDir(reportsDir).entryInfoList({QStringLiteral("*") + QLatin1String(kTemplateExt)}, QDir::Files, QDir::Name);
    for (const QFileInfo& f : files)
        if (!listed.contains(f.absoluteFilePath())) entries << PrintMenuEntry{0, f.completeBaseName(), f.absoluteFilePath()};
    return entries;
}

}  // namespace tolka::printing
