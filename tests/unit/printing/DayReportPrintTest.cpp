// The day report on paper: printed on the receipt printer of the routing table (never the
// kitchen's) through the report engine and read back with pdftotext, on 80 and 58 mm paper; the
// hours print as bars as long as their sales.
#include "PrintQueues.h"
#include "dayclose/DayReportPrint.h"
#include "printing/ReportTemplate.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "support/TempDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tolka;
using namespace tolka::dayclose;

namespace {

// The figures agree with each other: 230000 − 2000 − 5000 + 2520 = 225520 net, which is also cash
// 170000 + card readers 25000 + 20520 + unpaid 10000.
DayReport SampleDay() {
    DayReport r;
    r.day = WorkingDayNamed(QStringLiteral("1403/05/10"), 12);
    r.madeDate = QStringLiteral("1403/05/11");
    r.madeTime = QStringLiteral("07:00:00");
    r.factorCount = 8;
    r.gross = 230000;
    r.lineDiscount = 2000;
    r.invoiceDiscount = 5000;
    r.tax = 2520;
    r.net = 225520;
    r.editedCount = 1;
    r.editedNetChange = 20000;
    r.heldCount = 1;
    r.heldSum = 30000;
    r.cash = 170000;
    r.cashCount = 6;
    r.unpaid = 10000;
    r.readers = {{7, QStringLiteral("ملت"), 1, 0, 25000}, {8, QStringLiteral("سامان"), 1, 0, 20520}};
    r.desk = {0, DeskChannelName(), 5, 0, 125520};
    r.web = {1, WebChannelName(), 1, 0, 30000};
    r.waiters = {{1, WaiterChannelName(QStringLiteral("علی")), 1, 0, 60000}};
    r.groups = {{802, QStringLiteral("شیرینی"), 1, 5, 148000}, {801, QStringLiteral("نوشیدنی"), 1, 8, 80000}};
    r.topGoods = {{1, QStringLiteral("چای"), 0, 8, 80000}, {2, QStringLiteral("کیک"), 0, 5, 148000}};
    r.uploadAccepted = 1;
    r.uploadWaiting = 6;
    r.uploadGivenUp = 1;
    // Slot i holds hour (6 + i) % 24, so slot 2 is 08, slot 3 is 09, slot 5 is 11, and slot 4 (10)
    // stays at zero sales.
    for (int i = 0; i < 24; ++i) r.hours.append({(6 + i) % 24, 0, 0});
    r.hours[2] = {8, 1, 20000};   // 08
    r.hours[3] = {9, 2, 40000};   // 09: the best hour
    r.hours[5] = {11, 1, 10000};  // 11; 10 sold nothing
    // The late change raises 50000 to 57500, a difference of 7500 that the report prints as
    // +7,500.
    r.lateChanges = {{41, 17, 12, QStringLiteral("1403/05/09"), QStringLiteral("1403/05/10"), QStringLiteral("09:15:00"), 50000,
                      57500, 7500}};
    return r;
}

// The counted 177000 sits against the expected cash of 177,500 that the printout shows, so the
// report prints a difference of -500.
DayClosing SampleClosing(const DayReport& r) {
    DayClosing c;
    c.dayDate = r.day.date;
    c.expectedCash = r.expectedCash();
    c.countedCash = 177000;
    c.userName = QStringLiteral("زهرا محمدی");
    c.closedDate = QStringLiteral("1403/05/11");
    c.closedTime = QStringLiteral("07:05:00");
    // The closing carries the figures of the report it closes.
    c.figures = r;
    return c;
}

class DayReportPrint : public ::testing::Test {
protected:
    void SetUp() override {
        // The print queues are set up once for all tests; a setup error fails each test here
        // instead of printing nowhere.
        queues = test::PrintQueues::shared;
        ASSERT_TRUE(queues);
        ASSERT_TRUE(queues->setupError().isEmpty()) << queues->setupError().toStdString();
        // Clears earlier tests' output so their PDFs are not read back.
        queues->clearOutputs();
        reports = QDir(AppDir()).filePath(QStringLiteral("Reports"));
        QDir().mkpath(reports + QStringLiteral("/fonts"));
        // The templates are copied into the program folder's Reports, where DayTemplatePath and
        // FindReceiptPrinter look for them.
        for (const QString& f : QDir(QStringLiteral(TOLKA_REPORTS_SRC)).entryList({QStringLiteral("*.tfr")}))
            ASSERT_TRUE(QFile::copy(QStringLiteral(TOLKA_REPORTS_SRC "/") + f, reports + QLatin1Char('/') + f));
        for (const QString& f : QDir(QStringLiteral(TOLKA_PRINT_FONT_DIR)).entryList({QStringLiteral("*.ttf")}))
            QFile::copy(QStringLiteral(TOLKA_PRINT_FONT_DIR "/") + f, reports + QStringLiteral("/fonts/") + f);
        // Runs after the font files are in place; their copies are not checked.
        printing::EnsureReportFonts();
    }
    // Adds a routing row; group 0 marks the receipt printer and file names its template, empty for
    // none.
    void printer(const QString& name, qint64 group, const QString& file = {}) {
        Exec(Db(), QStringLiteral("insert into Printers(PrinterName, PrintCount, PrintFile, PrintName, StuffGrpID) values (:n, 1, :f, :n, :g)"),
             {{"n", name}, {"f", file}, {"g", group}});
    }
    // Prints on the receipt printer the routing table names, and reads the paper back.
    QString printOnReceiptPrinter(const DayReport& r, const std::optional<DayClosing>& c, ReceiptPrinter* chosen) {
        *chosen = FindReceiptPrinter(reports);
        QString error;
        const bool ok = PrintDayReportOn(chosen->printer, DayTemplatePath(reports, chosen->templateName), r, c,
                                         {QStringLiteral("کافه نارنج"), QStringLiteral("ریال")}, queues->pdfDir(), &error);
        EXPECT_TRUE(ok) << error.toStdString();
        // Waits for the queue to finish so the PDF is complete before it is read.
        EXPECT_TRUE(queues->waitIdle());
        // Under CUPS each printer has its own PDF; otherwise the report is saved in pdfDir under a
        // file named after the report's day.
        pdf = queues->usesCups() ? queues->pdfPath(chosen->printer)
                                 : QDir(queues->pdfDir()).filePath(QStringLiteral("dayreport-1403-05-10.pdf"));
        return test::PrintQueues::pdfText(pdf);
    }
    // pdfinfo gives the size in points; × 25.4 / 72 turns about 226.8 pt into 80 mm. If it fails,
    // the result is 0 and the width checks fail.
    static double pageWidthMm(const QString& path) {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {path});
        p.waitForFinished(30000);
        const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x")).match(QString::fromUtf8(p.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1).toDouble() * 25.4 / 72.0 : 0;
    }

    test::TempDb db;
    test::PrintQueues* queues = nullptr;
    QString reports;
    QString pdf;
};

TEST_F(DayReportPrint, PrintsOnTheReceiptPrinterAndReadsBack) {
    // The kitchen printer serves group 5, the counter group 0; only the counter may get the
    // report.
    printer(QStringLiteral("kitchen"), 5);
    printer(QStringLiteral("counter"), 0);
    const DayReport r = SampleDay();
    ReceiptPrinter chosen;
    const QString text = printOnReceiptPrinter(r, SampleClosing(r), &chosen);
    EXPECT_EQ(chosen.printer, QStringLiteral("counter"));
    // The counter has no template of its own and gets the 80 mm report.
    EXPECT_EQ(chosen.templateName, QLatin1String(kDayReport80));
    ASSERT_FALSE(text.isEmpty()) << pdf.toStdString();
    for (const QString& word :
         {QStringLiteral("کافه نارنج"), QStringLiteral("گزارش بستن روز"), test::Fa("1403/05/10"), QStringLiteral("زهرا محمدی"),
          test::Fa("225,520"), test::Fa("230,000"), test::Fa("2,520"), QStringLiteral("ملت"), test::Fa("20,520"),
          QStringLiteral("علی"), QStringLiteral("پیش نویس وب"), QStringLiteral("نوشیدنی"), test::Fa("148,000"), QStringLiteral("چای"),
          QStringLiteral("ارسال ناموفق"), QStringLiteral("فروش ساعتی"), test::Fa("40,000"), test::Fa("+7,500"),
          test::Fa("177,500"), test::Fa("177,000"), test::Fa("-500")})
        EXPECT_TRUE(text.contains(word)) << word.toStdString() << "\n" << text.toStdString();
    // The hours in order, each with its own sales.
    const qsizetype at8 = text.indexOf(test::Fa("08")), at9 = text.indexOf(test::Fa("09"), at8),
                    at11 = text.indexOf(test::Fa("11"), at9);
    EXPECT_TRUE(at8 >= 0 && at9 > at8 && at11 > at9) << text.toStdString();
    EXPECT_TRUE(text.contains(test::Fa("10,000")));

    // The PDF file the window saves: the same report on paper of its width.
    const QString file = QDir(AppDir()).filePath(QStringLiteral("day.pdf"));
    QString error;
    ASSERT_TRUE(ExportDayReportPdf(DayTemplatePath(reports, QLatin1String(kDayReport80)), r, SampleClosing(r),
                                   {QStringLiteral("کافه نارنج"), QStringLiteral("ریال")}, file, &error))
        << error.toStdString();
    // Within 1 mm of the receipt width.
    EXPECT_NEAR(pageWidthMm(file), 80, 1);
    EXPECT_TRUE(test::PrintQueues::pdfText(file).contains(test::Fa("225,520")));
    // Keeps a picture of the page as a sample.
    test::PrintQueues::pdfToPng(file, QStringLiteral(TOLKA_SAMPLES_DIR "/day-report-80"));
}

TEST_F(DayReportPrint, ANarrowReceiptPrinterGetsTheFiftyEightMillimetreReport) {
    // The counter's receipt template is 58 mm wide: the day report follows its paper.
    printing::ReportTemplate narrow;
    QString error;
    // A copy of the receipt template narrowed to 58 mm is saved as Narrow and named as the
    // counter's file.
    ASSERT_TRUE(printing::LoadTemplate(reports + QStringLiteral("/FactorFish.tfr"), &narrow, &error));
    narrow.pageWidth = 58;
    ASSERT_TRUE(printing::SaveTemplate(reports + QStringLiteral("/Narrow.tfr"), narrow, &error));
    printer(QStringLiteral("counter"), 0, QStringLiteral("Narrow"));
    const DayReport r = SampleDay();
    ReceiptPrinter chosen;
    // With no closing the day is still open.
    const QString text = printOnReceiptPrinter(r, std::nullopt, &chosen);
    EXPECT_EQ(chosen.templateName, QLatin1String(kDayReport58));
    for (const QString& word : {QStringLiteral("گزارش روز"), test::Fa("225,520"), QStringLiteral("سامان"), test::Fa("170,000")})
        EXPECT_TRUE(text.contains(word)) << word.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("نقد شمارش شده"))) << "an open day has no count";
    const QString file = QDir(AppDir()).filePath(QStringLiteral("day58.pdf"));
    QString exportError;
    ASSERT_TRUE(ExportDayReportPdf(DayTemplatePath(reports, chosen.templateName), r, std::nullopt,
                                   {QStringLiteral("کافه نارنج"), QStringLiteral("ریال")}, file, &exportError))
        << exportError.toStdString();
    EXPECT_NEAR(pageWidthMm(file), 58, 1);
    test::PrintQueues::pdfToPng(file, QStringLiteral(TOLKA_SAMPLES_DIR "/day-report-58"));
}

TEST_F(DayReportPrint, EachHourIsABarAsLongAsItsSales) {
    for (const char* name : {kDayReport80, kDayReport58}) {
        SCOPED_TRACE(name);
        printing::ReportTemplate t;
        QString error;
        ASSERT_TRUE(printing::LoadTemplate(DayTemplatePath(reports, QLatin1String(name)), &t, &error)) << error.toStdString();
        // The bar as designed, copied before expansion changes the template.
        const printing::ReportObject designed = *t.object(QLatin1String(kHourBarObject));
        const DayReport r = SampleDay();
        // The single bar band is replaced by one numbered band per hour, each bound to its own
        // Hours_n data.
        ExpandHourBars(t, DayReportData(r, std::nullopt, {}));
        EXPECT_EQ(t.band(QLatin1String(kHourBarsBand)), nullptr);
        // 08 to 11, the silent 10 among them: half, whole, none, a quarter of the best hour.
        const double expected[] = {0.5, 1.0, 0.0, 0.25};
        for (int i = 0; i < 4; ++i) {
            printing::ReportBand* b = t.band(QStringLiteral("HourBars_%1").arg(i));
            ASSERT_NE(b, nullptr) << i;
            EXPECT_EQ(b->dataSet, QStringLiteral("Hours_%1").arg(i));
            const printing::ReportObject* bar = b->object(QLatin1String(kHourBarObject));
            // An hour with no sales hides its bar rather than drawing it at zero width.
            EXPECT_EQ(bar->visible, expected[i] > 0) << i;
            if (expected[i] > 0) {
                EXPECT_NEAR(bar->w, designed.w * expected[i], 0.01) << i;
                EXPECT_NEAR(bar->x + bar->w, designed.x + designed.w, 0.01) << "bars grow from the right";
                EXPECT_EQ(bar->background, QColor(Qt::black));
            }
        }
        // Only the four hours 08 to 11 get bands; none follows the last hour with sales.
        EXPECT_EQ(t.band(QStringLiteral("HourBars_4")), nullptr);
    }
}

}  // namespace
