// Receipts printed through printFactor's job onto real queues, read back with pdftotext.
#include "PrintQueues.h"
#include "common/CodePage.h"
#include "common/ErrorLog.h"
#include "printing/PrintJob.h"
#include "printing/PrintSettings.h"
#include "printing/ReceiptFill.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "support/TempDb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

using namespace tolka;
using namespace tolka::printing;

namespace {

// The group IDs match the STF_GRP values that SetUp gives the goods: goods 1 and 2 are in group 5
// and good 3 is in group 7. A Printers row's StuffGrpID ties it to one group. The tests give the
// counter group 0, and it receives every line.
constexpr qint64 kKitchenGroup = 5;
constexpr qint64 kBarGroup = 7;

// Each test gets its own fixture: a TempDb, a sink that records user messages, and a Reports
// directory under AppDir() holding the supplied templates and fonts. SetUp runs after the members
// are constructed, so db and sink already exist when it inserts rows.
class PrintFactorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // PrintQueues::shared is set up outside this fixture. A null pointer or a setup error
        // stops the test here, before any row or job exists.
        queues = test::PrintQueues::shared;
        ASSERT_TRUE(queues);
        ASSERT_TRUE(queues->setupError().isEmpty()) << queues->setupError().toStdString();
        // Clearing the outputs means that pdfPath and pdfText read only what this test printed.
        queues->clearOutputs();
        // This is the same directory that print() passes as env.reportsDir, so every template name
        // in a Printers row is looked up here.
        reports = QDir(AppDir()).filePath(QStringLiteral("Reports"));
        QDir().mkpath(reports + QStringLiteral("/fonts"));
        // QFile::copy does not overwrite an existing file, so the templates are asserted to be
        // freshly copied. The font copies below are not checked.
        for (const QString& f : QDir(QStringLiteral(TOLKA_REPORTS_SRC)).entryList({QStringLiteral("*.tfr")}))
            ASSERT_TRUE(QFile::copy(QStringLiteral(TOLKA_REPORTS_SRC "/") + f, reports + QLatin1Char('/') + f));
        for (const QString& f : QDir(QStringLiteral(TOLKA_PRINT_FONT_DIR)).entryList({QStringLiteral("*.ttf")}))
            QFile::copy(QStringLiteral(TOLKA_PRINT_FONT_DIR "/") + f, reports + QStringLiteral("/fonts/") + f);
        // This runs after the fonts are copied into Reports/fonts.
        EnsureReportFonts();
        // The group rows' IDs are the values of kKitchenGroup and kBarGroup.
        exec(QStringLiteral("insert into StuffDetails(ID, STFD_Name) values (5, 'آشپزخانه'), (7, 'بار')"));
        // The goods prices (1,250,000, 980,000 and 45,000) are the amounts the tests later search
        // for in the printed text.
        exec(QStringLiteral("insert into Stuff(ID, STF_Name, STF_GRP, STF_SalePrice) values "
                            "(1, 'کباب کوبیده', 5, 1250000), (2, 'جوجه کباب', 5, 980000), (3, 'دوغ محلی', 7, 45000)"));
    }

    void exec(const QString& sql) { Exec(Db(), sql); }

    // A saved factor with one line per (goods, count).
    qint64 factor(std::initializer_list<std::pair<int, double>> lines, int sendType = 1, const QString& modified = {}) {
        // The header values are fixed whatever lines follow: factor 41, fish 17, the date, the
        // customer name, SumPrice 3,525,000 and table 12. Printed totals such as 3,525,000 come
        // from this row, not from the lines. FC_DateModified is bound to an empty string unless a
        // test passes one.
        Exec(Db(),
             QStringLiteral("insert into Factor(FC_FactorType, FC_FactorNo, FC_FishNo, FC_DateStr, FC_NameFamily, FC_SumPrice, "
                            "FC_SumPriceTax, FC_SendType, FC_DateModified, FC_TableNo) values "
                            "(1, 41, 17, '1405/09/23', 'مهمان گرامی', 3525000, 125000, :st, :mod, '12')"),
             {{"st", sendType}, {"mod", modified}});
        // The new ID is read right after the Factor insert, before the StuffList inserts below
        // run.
        const qint64 id = LastInsertId(Db());
        // Each line takes its UnitPrice from the Stuff row. q.next() is not checked, so the stuff
        // IDs must be among the three inserted in SetUp.
        for (const auto& [stuff, count] : lines) {
            QSqlQuery q = Exec(Db(), QStringLiteral("select STF_SalePrice from Stuff where ID=:i"), {{"i", stuff}});
            q.next();
            // SumPriceBeforeDis is the price times the count, truncated to an integer. For
            // example, good 1 with count 2 gives 2,500,000, and good 3 with count 4 gives 180,000.
            Exec(Db(),
                 QStringLiteral("insert into StuffList(FactorID, StuffID, FinalCount, UnitPrice, SumPriceBeforeDis) "
                                "values (:f, :s, :c, :p, :sum)"),
                 {{"f", id}, {"s", stuff}, {"c", count}, {"p", q.value(0)}, {"sum", qint64(q.value(0).toLongLong() * count)}});
        }
        return id;
    }

    // PrintName repeats the queue name. A group of 0 makes a counter printer. The file names a
    // template in Reports and is empty unless a test passes one.
    void printer(const QString& name, int copies, qint64 group, const QString& file = {}) {
        Exec(Db(),
             QStringLiteral("insert into Printers(PrinterName, PrintCount, PrintFile, PrintName, StuffGrpID) values (:n, :c, :f, :l, :g)"),
             {{"n", name}, {"c", copies}, {"f", file}, {"l", name}, {"g", group}});
    }

    // printId 0 runs every Printers row. A Printers ID runs only that printer. The currency name
    // set here is the word the tests expect in the counter's closing currency line.
    PrintJobResult print(qint64 factorId, qint64 printId = 0) {
        PrintEnv env;
        env.reportsDir = reports;
        env.settings.CurrencyName = QStringLiteral("ریال");
        // pdfDir is where the queues leave their PDFs. The reprint test treats an empty pdfDir as
        // a CUPS queue that keeps one file.
        env.pdfDir = queues->pdfDir();
        PrintJobResult r = RunPrintJob(factorId, printId, env);
        // The wrapper waits for the queues to go idle, so a test can read the PDF right after
        // print() returns.
        EXPECT_TRUE(queues->waitIdle()) << "jobs still queued";
        return r;
    }

    // This reads back the text of the PDF that the named printer produced in this test.
    QString text(const QString& printer) { return test::PrintQueues::pdfText(queues->pdfPath(printer)); }

    // Whether the error log holds `line` (the log's code page has no Persian yeh of its own).
    bool logged(const QString& line) {
        // The line is converted with ToAnsi before the search, because the log stores text in its
        // own code page. An unopenable log counts as not logged.
        QFile f(ErrorLogPath());
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(ToAnsi(line));
    }

    // This is set in SetUp from the shared queues. The fixture does not own it.
    test::PrintQueues* queues = nullptr;
    test::TempDb db;
    test::RecordingSink sink;
    QString reports;
};


// The kitchen printer gets only its group's lines, on the Kitchen template. The counter, with
// group 0 and no template, gets the whole factor on the default receipt.
TEST_F(PrintFactorTest, KitchenGetsItsGroupAndCounterEveryLine) {
    printer(QStringLiteral("kitchen"), 1, kKitchenGroup, QStringLiteral("Kitchen"));
    printer(QStringLiteral("counter"), 1, 0);
    // Two of good 1 (group 5) and one of good 3 (group 7).
    const qint64 id = factor({{1, 2}, {3, 1}});
    const PrintJobResult r = print(id);
    // Results follow the order in which the Printers rows were inserted: index 0 is the kitchen
    // and index 1 is the counter.
    ASSERT_EQ(r.printers.size(), 2);
    EXPECT_TRUE(r.printers[0].printed) << r.printers[0].error.toStdString();
    EXPECT_TRUE(r.printers[1].printed) << r.printers[1].error.toStdString();

    const QString kitchen = text(QStringLiteral("kitchen"));
    EXPECT_TRUE(kitchen.contains(QStringLiteral("کباب کوبیده"))) << kitchen.toStdString();
    EXPECT_FALSE(kitchen.contains(QStringLiteral("دوغ محلی"))) << kitchen.toStdString();
    EXPECT_FALSE(kitchen.contains(test::Fa("1,250,000"))) << "the kitchen ticket has no prices";
    EXPECT_FALSE(kitchen.contains(QStringLiteral("ساعت"))) << "no time, no label: " << kitchen.toStdString();

    const QString counter = text(QStringLiteral("counter"));
    // 2,500,000 is the line sum (2 × 1,250,000), and 3,525,000 is the factor row's SumPrice.
    for (const QString& word : {QStringLiteral("کباب کوبیده"), QStringLiteral("دوغ محلی"), QStringLiteral("مهمان گرامی"),
                                QStringLiteral("کلیه مبالغ به ریال می باشد"), test::Fa("1,250,000"),
                                test::Fa("2,500,000"), test::Fa("3,525,000"), test::Fa("45,000")})
        EXPECT_TRUE(counter.contains(word)) << word.toStdString() << "\n" << counter.toStdString();
    // The counter template prints on a roll, so a receipt of this length is expected as a single
    // PDF page.
    EXPECT_EQ(test::PrintQueues::pdfPages(queues->pdfPath(QStringLiteral("counter"))), 1) << "a roll is one page";
    // The two PDFs are also rendered to PNG samples under TOLKA_SAMPLES_DIR.
    EXPECT_TRUE(test::PrintQueues::pdfToPng(queues->pdfPath(QStringLiteral("counter")), QStringLiteral(TOLKA_SAMPLES_DIR "/receipt")));
    EXPECT_TRUE(test::PrintQueues::pdfToPng(queues->pdfPath(QStringLiteral("kitchen")), QStringLiteral(TOLKA_SAMPLES_DIR "/kitchen-ticket")));
}

// One digit set on the whole receipt, Persian unless the print setting asks for Latin, including a
// mobile and a note typed on either keyboard; the mobile, wallet and remainder print only when
// they say something, each with its label.
TEST_F(PrintFactorTest, DigitsFollowThePrintSettingAndEmptyOptionalFieldsHide) {
    printer(QStringLiteral("counter"), 1, 0);
    const qint64 id = factor({{1, 2}});
    // The mobile is stored in Persian digits and the note contains a Latin 8, so both digit sets
    // come from the data. A zero wallet and a zero remainder should hide those fields and their
    // labels.
    exec(QStringLiteral("update Factor set FC_Mobile = '۰۹۱۲۳۴۵۶۷۸۹', FC_Des = 'بدون نمک، تا ساعت 8', FC_TimeCreated = '19:42:10', "
                        "FC_WalletSum = 0, FC_Mande = 0 where ID = %1").arg(id));
    // persianDigit covers both the Extended Arabic-Indic and the Arabic-Indic digit ranges, so a
    // stray digit from either keyboard fails the Latin case.
    const QRegularExpression latinDigit(QStringLiteral("[0-9]")), persianDigit(QStringLiteral("[\\x{06F0}-\\x{06F9}\\x{0660}-\\x{0669}]"));
    struct Case {
        bool latinSetting;
        QStringList words;
        const QRegularExpression* otherSet;
    };
    // Each case lists the words that must appear in the chosen set and the pattern of the other
    // set, which must not appear anywhere on the page.
    const Case cases[] = {
        {false, {test::Fa("1,250,000"), test::Fa("2,500,000"), test::Fa("1405/09/23"), test::Fa("09123456789"), test::Fa("17"),
                 QStringLiteral("ساعت ") + test::Fa("8")},
         &latinDigit},
        {true, {QStringLiteral("1,250,000"), QStringLiteral("2,500,000"), QStringLiteral("1405/09/23"), QStringLiteral("09123456789"),
                QStringLiteral("17"), QStringLiteral("ساعت 8")},
         &persianDigit},
    };
    for (const Case& c : cases) {
        // The outputs are cleared on each pass, so the second pass reads only the Latin-setting
        // receipt.
        SetPrintLatinDigits(c.latinSetting);
        queues->clearOutputs();
        // QList::value(0) returns a default result when the list is empty, so a missing printer
        // fails the assertion instead of indexing out of range.
        ASSERT_TRUE(print(id).printers.value(0).printed);
        const QString t = text(QStringLiteral("counter"));
        for (const QString& w : c.words) EXPECT_TRUE(t.contains(w)) << w.toStdString() << "\n" << t.toStdString();
        EXPECT_FALSE(t.contains(*c.otherSet)) << "latin setting " << c.latinSetting << "\n" << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("شماره همراه")));
        EXPECT_FALSE(t.contains(QStringLiteral("کیف پول")) || t.contains(QStringLiteral("مانده"))) << t.toStdString();
    }
    // The setting is put back to Persian, and checked, so that later prints start from the
    // default.
    SetPrintLatinDigits(false);
    EXPECT_FALSE(PrintLatinDigits());

    // No mobile; something in the wallet and left to pay.
    exec(QStringLiteral("update Factor set FC_Mobile = '', FC_WalletSum = 5000, FC_Mande = 2000 where ID = %1").arg(id));
    queues->clearOutputs();
    ASSERT_TRUE(print(id).printers.value(0).printed);
    const QString t = text(QStringLiteral("counter"));
    EXPECT_FALSE(t.contains(QStringLiteral("شماره همراه"))) << t.toStdString();
    for (const QString& w : {QStringLiteral("کیف پول"), test::Fa("5,000"), QStringLiteral("مانده"), test::Fa("2,000")})
        EXPECT_TRUE(t.contains(w)) << w.toStdString() << "\n" << t.toStdString();
}

// The cashier changed the price at the desk, or the catalogue changed since: the receipt shows
// the price charged, so its lines add up; a reprint gets a file of its own.
TEST_F(PrintFactorTest, UnitPriceIsThePriceChargedAndAReprintKeepsTheFirst) {
    printer(QStringLiteral("counter"), 1, 0);
    const qint64 id = factor({{1, 2}});
    // The charged price (1,100,000) now differs from the catalogue price of good 1. The receipt
    // must show the StuffList values, and 2 × 1,100,000 gives 2,200,000.
    exec(QStringLiteral("update StuffList set UnitPrice = 1100000, SumPriceBeforeDis = 2200000"));
    ASSERT_TRUE(print(id).printers.value(0).printed);
    const QString counter = text(QStringLiteral("counter"));
    EXPECT_TRUE(counter.contains(test::Fa("1,100,000"))) << counter.toStdString();
    EXPECT_TRUE(counter.contains(test::Fa("2,200,000"))) << counter.toStdString();
    EXPECT_FALSE(counter.contains(test::Fa("1,250,000"))) << counter.toStdString();

    // When the queue keeps one file, a second file cannot be counted, so the reprint check runs
    // only with a pdfDir.
    if (queues->pdfDir().isEmpty()) return;  // a CUPS queue: its device keeps one file
    ASSERT_TRUE(print(id).printers.value(0).printed);
    // Two prints of the same factor should leave two counter-f*.pdf files side by side.
    const QStringList files = QDir(queues->pdfDir()).entryList({QStringLiteral("counter-f*.pdf")}, QDir::Files);
    EXPECT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
}

// 60 lines are longer than any page of a queue whose driver has no custom sizes: the receipt
// goes on over further pages, every line, the totals and the footer on paper, and the log says so.
TEST_F(PrintFactorTest, ALongReceiptIsNeverCut) {
    printer(QStringLiteral("counter"), 1, 0);
    // The factor is created with no lines. Sixty lines of count 1 at 45,000 are then added
    // directly, cycling through stuff 1, 2 and 3, so each name appears 20 times.
    std::initializer_list<std::pair<int, double>> none{};
    const qint64 id = factor(none);
    for (int i = 0; i < 60; ++i)
        Exec(Db(),
             QStringLiteral("insert into StuffList(FactorID, StuffID, FinalCount, UnitPrice, SumPriceBeforeDis) "
                            "values (:f, :s, 1, 45000, 45000)"),
             {{"f", id}, {"s", 1 + i % 3}});
    const PrintJobResult r = print(id);
    ASSERT_TRUE(r.printers.value(0).printed) << r.printers.value(0).error.toStdString();
    const QString counter = text(QStringLiteral("counter"));
    for (const QString& name : {QStringLiteral("کباب کوبیده"), QStringLiteral("جوجه کباب"), QStringLiteral("دوغ محلی")})
        EXPECT_EQ(counter.count(name), 20) << name.toStdString() << "\n" << counter.toStdString();
    EXPECT_TRUE(counter.contains(QStringLiteral("کلیه مبالغ به ریال می باشد"))) << counter.toStdString();
    // Only a CUPS queue with no custom sizes forces extra pages. There the result carries a
    // notice, and the log holds the continuation line.
    if (queues->pdfDir().isEmpty()) {  // a CUPS queue of the generic PDF driver: no custom sizes
        EXPECT_GT(test::PrintQueues::pdfPages(queues->pdfPath(QStringLiteral("counter"))), 1);
        EXPECT_FALSE(r.printers.value(0).notice.isEmpty());
        EXPECT_TRUE(logged(QStringLiteral("the receipt continues on")));
    }
}

// A queue that refuses the job, and one that takes it and aborts it: neither passes for printed;
// each is logged with the printer's name and told in a toast, and the counter still prints.
TEST_F(PrintFactorTest, AQueueThatRefusesOrAbortsTheJobIsReported) {
    // Refusing and aborting queues exist only in the print scheduler, so the test is skipped
    // without CUPS.
    if (!queues->usesCups()) GTEST_SKIP() << "the queues' jobs are followed through the scheduler";
    ASSERT_TRUE(queues->addRefusingQueue(QStringLiteral("refusing")));
    ASSERT_TRUE(queues->addAbortingQueue(QStringLiteral("aborting")));
    printer(QStringLiteral("refusing"), 1, 0);
    printer(QStringLiteral("aborting"), 1, 0);
    printer(QStringLiteral("counter"), 1, 0);
    const qint64 id = factor({{1, 1}});
    // RunPrintJob is called directly, without the print() wrapper, so nothing waits for idle. The
    // aborted job is checked only after WaitPrintJobsIdle.
    PrintEnv env;
    env.reportsDir = reports;
    const PrintJobResult r = RunPrintJob(id, 0, env);
    ASSERT_EQ(r.printers.size(), 3);
    // The refusing queue fails at once, and its log line carries the printer name and the factor
    // ID.
    EXPECT_FALSE(r.printers[0].printed);
    EXPECT_TRUE(logged(QStringLiteral("printFactor> refusing (factor %1): the print queue refused the job").arg(id)));
    // The counter, inserted third, still prints even though the queues before it failed.
    EXPECT_TRUE(r.printers[2].printed) << r.printers[2].error.toStdString();
    // The aborted job is known only once the queue gave it up.
    EXPECT_TRUE(WaitPrintJobsIdle(60000));
    // Either wording is accepted for the aborting queue's log line.
    EXPECT_TRUE(logged(QStringLiteral("printFactor> aborting (factor %1): the queue aborted the job").arg(id)) ||
                logged(QStringLiteral("printFactor> aborting (factor %1): the queue stopped the job").arg(id)));
    QStringList toasts;
    // Only the messages the sink marked as toasts are collected, and each failed printer must have
    // its own toast.
    for (const auto& m : sink.messages())
        if (m.toast) toasts << m.text;
    EXPECT_TRUE(toasts.contains(QStringLiteral("چاپ روی چاپگر refusing انجام نشد"))) << toasts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(toasts.contains(QStringLiteral("چاپ روی چاپگر aborting انجام نشد"))) << toasts.join(QLatin1Char('|')).toStdString();
    // The two added queues are removed at the end, so the shared queues keep only their usual
    // printers.
    queues->removeQueue(QStringLiteral("refusing"));
    queues->removeQueue(QStringLiteral("aborting"));
}

// The kitchen works from what changed: after an edit it gets the lines added, removed and whose
// count changed, marked, with each line's note under its name; nothing when its group's lines
// did not change. The counter gets the whole factor every time, notes and all. A waiter's order
// names the waiter on both.
TEST_F(PrintFactorTest, AnEditSendsTheKitchenOnlyWhatChanged) {
    printer(QStringLiteral("kitchen"), 1, kKitchenGroup, QStringLiteral("Kitchen"));
    printer(QStringLiteral("counter"), 1, 0);
    // Garson 4 is linked to the factor below, so its display name must print on both the kitchen
    // ticket and the counter receipt.
    exec(QStringLiteral("insert into Garsons(ID, un, dispName) values (4, 'ali', 'علی گارسون')"));
    const qint64 id = factor({{1, 2}, {3, 1}});
    exec(QStringLiteral("update Factor set FC_GarsonID = 4, FC_TimeCreated = '19:42:10' where ID = %1").arg(id));
    // The first print of the factor has no change marker. The kitchen gets its lines together with
    // the waiter and the time 19:42.
    const PrintJobResult first = print(id);
    ASSERT_TRUE(first.printers.value(0).printed) << first.printers.value(0).error.toStdString();
    QString kitchen = text(QStringLiteral("kitchen"));
    EXPECT_TRUE(kitchen.contains(QStringLiteral("کباب کوبیده")) && kitchen.contains(QStringLiteral("علی گارسون")) &&
                kitchen.contains(test::Fa("19:42")))
        << kitchen.toStdString();
    EXPECT_FALSE(kitchen.contains(QStringLiteral("تغییر سفارش")));

    // The waiter adds a skewer of chicken with a note and a third kabab.
    queues->clearOutputs();
    // The kabab count goes from 2 to 3, and a chicken line with a note is added. The kitchen
    // should show both changes, marked, with the note under the chicken line.
    exec(QStringLiteral("update StuffList set FinalCount = 3 where FactorID = %1 and StuffID = 1").arg(id));
    exec(QStringLiteral("insert into StuffList(FactorID, StuffID, FinalCount, UnitPrice, SumPriceBeforeDis, Des) "
                        "values (%1, 2, 1, 980000, 980000, 'کم نمک')").arg(id));
    ASSERT_TRUE(print(id).printers.value(0).printed);
    kitchen = text(QStringLiteral("kitchen"));
    // (The text layer puts a colon on either side of the word beside it.)
    for (const QString& word : {QStringLiteral("تغییر سفارش"), QStringLiteral("اضافه"), QStringLiteral("جوجه کباب"),
                                QStringLiteral("کم نمک"), QStringLiteral("تغییر"), QStringLiteral("کباب کوبیده")})
        EXPECT_TRUE(kitchen.contains(word)) << word.toStdString() << "\n" << kitchen.toStdString();
    // Good 3 is in group 7 and did not change, so it stays off the kitchen's change ticket.
    EXPECT_FALSE(kitchen.contains(QStringLiteral("دوغ محلی"))) << kitchen.toStdString();
    const QString counter = text(QStringLiteral("counter"));
    for (const QString& word : {QStringLiteral("کباب کوبیده"), QStringLiteral("جوجه کباب"), QStringLiteral("دوغ محلی"),
                                QStringLiteral("کم نمک"), QStringLiteral("علی گارسون")})
        EXPECT_TRUE(counter.contains(word)) << word.toStdString() << "\n" << counter.toStdString();
    // The counter always gets the whole factor and never the change heading.
    EXPECT_FALSE(counter.contains(QStringLiteral("تغییر سفارش")));

    // Removed from the order: the kitchen is told to stop it.
    queues->clearOutputs();
    // Removing good 2 should give a ticket with the removal mark and that line only. The unchanged
    // kabab is left off.
    exec(QStringLiteral("delete from StuffList where FactorID = %1 and StuffID = 2").arg(id));
    ASSERT_TRUE(print(id).printers.value(0).printed);
    kitchen = text(QStringLiteral("kitchen"));
    EXPECT_TRUE(kitchen.contains(QStringLiteral("حذف")) && kitchen.contains(QStringLiteral("جوجه کباب")) &&
                !kitchen.contains(QStringLiteral("کباب کوبیده")))
        << kitchen.toStdString();

    // Only the bar's drink changed: nothing for the kitchen, the counter as ever.
    queues->clearOutputs();
    // Only good 3 (group 7) changes, so the kitchen has nothing new and is marked skipped, while
    // the counter at index 1 prints.
    exec(QStringLiteral("update StuffList set FinalCount = 2 where FactorID = %1 and StuffID = 3").arg(id));
    const PrintJobResult r = print(id);
    EXPECT_TRUE(r.printers.value(0).skipped);
    EXPECT_TRUE(r.printers.value(1).printed);
}

// The 58 mm receipt and kitchen ticket: every name, amount and total on the narrow roll.
TEST_F(PrintFactorTest, FiftyEightMillimetreRollsHoldTheWholeReceipt) {
    // Both printers use the 58 mm templates. The kitchen keeps group 5 and the counter takes
    // everything.
    printer(QStringLiteral("kitchen"), 1, kKitchenGroup, QStringLiteral("Kitchen58"));
    printer(QStringLiteral("counter"), 1, 0, QStringLiteral("FactorFish58"));
    const qint64 id = factor({{1, 2}, {2, 1}, {3, 1}});
    // The note is set on every StuffList row of good 2. In this test that is the one chicken line.
    exec(QStringLiteral("update StuffList set Des = 'بدون پیاز' where StuffID = 2"));
    const PrintJobResult r = print(id);
    ASSERT_TRUE(r.printers.value(0).printed && r.printers.value(1).printed);
    const QString counter = text(QStringLiteral("counter"));
    for (const QString& word : {QStringLiteral("کباب کوبیده"), QStringLiteral("جوجه کباب"), QStringLiteral("دوغ محلی"),
                                QStringLiteral("بدون پیاز"), test::Fa("1,250,000"), test::Fa("2,500,000"),
                                test::Fa("3,525,000"), QStringLiteral("مهمان گرامی"), QStringLiteral("کلیه مبالغ به ریال می باشد")})
        EXPECT_TRUE(counter.contains(word)) << word.toStdString() << "\n" << counter.toStdString();
    const QString kitchen = text(QStringLiteral("kitchen"));
    for (const QString& word : {QStringLiteral("کباب کوبیده"), QStringLiteral("جوجه کباب"), QStringLiteral("بدون پیاز")})
        EXPECT_TRUE(kitchen.contains(word)) << word.toStdString() << "\n" << kitchen.toStdString();
    EXPECT_TRUE(test::PrintQueues::pdfToPng(queues->pdfPath(QStringLiteral("counter")), QStringLiteral(TOLKA_SAMPLES_DIR "/receipt-58")));
    EXPECT_TRUE(test::PrintQueues::pdfToPng(queues->pdfPath(QStringLiteral("kitchen")), QStringLiteral(TOLKA_SAMPLES_DIR "/kitchen-ticket-58")));
}

// The kitchen is tied to group 7, but the factor holds only good 1 (group 5). The kitchen is
// skipped, and no PDF file is made for it.
TEST_F(PrintFactorTest, PrinterWithoutLinesOfItsGroupPrintsNothing) {
    printer(QStringLiteral("kitchen"), 1, kBarGroup);
    printer(QStringLiteral("counter"), 1, 0);
    const PrintJobResult r = print(factor({{1, 1}}));
    ASSERT_EQ(r.printers.size(), 2);
    EXPECT_TRUE(r.printers[0].skipped);
    EXPECT_FALSE(QFile::exists(queues->pdfPath(QStringLiteral("kitchen"))));
    EXPECT_TRUE(text(QStringLiteral("counter")).contains(QStringLiteral("کباب کوبیده")));
}

// With PrintCount 2, the roll receipt comes out as two pages, one per copy, and the line name
// appears twice.
TEST_F(PrintFactorTest, CopiesFollowPrintCount) {
    printer(QStringLiteral("counter"), 2, 0);
    print(factor({{2, 1}}));
    EXPECT_EQ(test::PrintQueues::pdfPages(queues->pdfPath(QStringLiteral("counter"))), 2);
    EXPECT_EQ(text(QStringLiteral("counter")).count(QStringLiteral("جوجه کباب")), 2);
}

// With no Printers rows, the job makes exactly one result, on the queues' default printer, and no
// kitchen file.
TEST_F(PrintFactorTest, EmptyPrintersTablePrintsOnceOnTheDefaultPrinter) {
    const PrintJobResult r = print(factor({{2, 3}}));
    ASSERT_EQ(r.printers.size(), 1);
    EXPECT_EQ(r.printers[0].printer, queues->defaultPrinter());
    EXPECT_EQ(text(queues->defaultPrinter()).count(QStringLiteral("جوجه کباب")), 1);
    EXPECT_FALSE(QFile::exists(queues->pdfPath(QStringLiteral("kitchen"))));
}

TEST_F(PrintFactorTest, ObjectsFilledFromTheFactorRow) {
    printer(QStringLiteral("counter"), 1, 0);
    struct Case {
        int sendType;
        QString modified;
        QString expected;
    };
    // Each case pairs an FC_SendType value with the label the counter must show. The third case
    // also sets FC_DateModified and expects the corrected-factor label.
    const Case cases[] = {{9, {}, QStringLiteral("حضوری")},
                          {3, {}, QStringLiteral("پیک")},
                          {2, QStringLiteral("1405/09/24"), QStringLiteral("فاکتور اصلاحی")}};
    for (const Case& c : cases) {
        // The outputs are cleared before each case, because every case adds a new factor printed
        // on the same counter.
        queues->clearOutputs();
        print(factor({{1, 1}}, c.sendType, c.modified));
        const QString t = text(QStringLiteral("counter"));
        EXPECT_TRUE(t.contains(c.expected)) << c.expected.toStdString() << "\n" << t.toStdString();
    }
}

// Passing a Printers ID runs that printer alone, and it still filters by its own group, so the
// drink in group 7 is left out.
TEST_F(PrintFactorTest, OnePrinterOfTheMenuUsesItsGroup) {
    printer(QStringLiteral("kitchen"), 1, kKitchenGroup);
    printer(QStringLiteral("counter"), 1, 0);
    QSqlQuery q = Exec(Db(), QStringLiteral("select ID from Printers where PrinterName='kitchen'"));
    ASSERT_TRUE(q.next());
    const qint64 kitchenId = q.value(0).toLongLong();
    const PrintJobResult r = print(factor({{1, 1}, {3, 2}}), kitchenId);
    ASSERT_EQ(r.printers.size(), 1);
    EXPECT_FALSE(QFile::exists(queues->pdfPath(QStringLiteral("counter"))));
    const QString k = text(QStringLiteral("kitchen"));
    EXPECT_TRUE(k.contains(QStringLiteral("کباب کوبیده")));
    EXPECT_FALSE(k.contains(QStringLiteral("دوغ محلی")));
}

TEST_F(PrintFactorTest, TemplateWithoutFooterPrintsNothingAndLogs) {
    ReportTemplate t;
    ASSERT_TRUE(LoadTemplate(DefaultTemplatePath(reports), &t, nullptr));
    // The template is saved without its Footer1 band under a new name. The kitchen printer (group
    // 0) uses it, and the counter keeps the default.
    t.bands.removeIf([](const ReportBand& b) { return b.name == QLatin1String("Footer1"); });
    ASSERT_TRUE(SaveTemplate(reports + QStringLiteral("/NoFooter.tfr"), t, nullptr));
    printer(QStringLiteral("kitchen"), 1, 0, QStringLiteral("NoFooter"));
    printer(QStringLiteral("counter"), 1, 0);
    const PrintJobResult r = print(factor({{1, 1}}));
    EXPECT_FALSE(QFile::exists(queues->pdfPath(QStringLiteral("kitchen"))));
    EXPECT_TRUE(text(QStringLiteral("counter")).contains(QStringLiteral("کباب کوبیده")));
    // The log line must match this text exactly, Persian words and band name included.
    EXPECT_TRUE(logged(QStringLiteral("frxReportBillBeginDoc> تغییر دهید Footer1 نام فوتر برنامه را به")));
    // printers[0] is the kitchen, which failed on the template and made no file.
    EXPECT_FALSE(r.printers[0].printed);
}

TEST_F(PrintFactorTest, MissingTemplateUsesTheDefaultReceipt) {
    // A template name with no file behind it falls back to the default receipt, and the print
    // still succeeds.
    printer(QStringLiteral("counter"), 1, 0, QStringLiteral("NoSuchTemplate"));
    const PrintJobResult r = print(factor({{3, 4}}));
    ASSERT_EQ(r.printers.size(), 1);
    EXPECT_TRUE(r.printers[0].printed) << r.printers[0].error.toStdString();
    const QString t = text(QStringLiteral("counter"));
    EXPECT_TRUE(t.contains(QStringLiteral("دوغ محلی")));
    // 180,000 is 4 × 45,000, the line sum of good 3.
    EXPECT_TRUE(t.contains(test::Fa("180,000"))) << t.toStdString();
}

TEST_F(PrintFactorTest, FactorWithoutLinesPrintsNothing) {
    printer(QStringLiteral("counter"), 1, 0);
    // A saved factor with no lines and an ID that has no row give the same result: no lines, no
    // printer results and no user message.
    for (qint64 id : {factor({}), qint64(987654)}) {
        const PrintJobResult r = print(id);
        EXPECT_FALSE(r.hadLines);
        EXPECT_TRUE(r.printers.isEmpty());
    }
    EXPECT_TRUE(sink.messages().isEmpty());
}

TEST_F(PrintFactorTest, GonePrinterIsLoggedAndToldWhileOthersPrint) {
    // bar-gone has a Printers row but no queue. The case needs the print system, so it is skipped
    // without CUPS.
    if (!queues->usesCups()) GTEST_SKIP() << "needs the print system";
    printer(QStringLiteral("bar-gone"), 1, 0);
    printer(QStringLiteral("counter"), 1, 0);
    const PrintJobResult r = print(factor({{1, 1}}));
    ASSERT_EQ(r.printers.size(), 2);
    EXPECT_FALSE(r.printers[0].printed);
    EXPECT_TRUE(r.printers[1].printed);
    EXPECT_TRUE(logged(QStringLiteral("printFactor> bar-gone (factor ")));
    bool toasted = false;
    // The toast must name the gone printer exactly. Toasts for any other printer do not count.
    for (const auto& m : sink.messages()) toasted |= m.toast && m.text == QStringLiteral("چاپ روی چاپگر bar-gone انجام نشد");
    EXPECT_TRUE(toasted);
}

}  // namespace
