// The report engine without a print system: expressions, number texts, the template file, and
// how the paper follows the template (a roll grows with the lines, a sheet flows onto pages).
#include "PrintQueues.h"
#include "printing/ReceiptFill.h"
#include "printing/ReportEngine.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolka::printing;

namespace {

TEST(ReportEngine, ExpressionsAndNumbers) {
    ReportData data;
    data.insert(QStringLiteral("Factor"), DataSet{{QStringLiteral("StuffName"), QStringLiteral("StuffCount"), QStringLiteral("Sum")},
                                                  {{QStringLiteral("چای"), 1.5, qint64(1234567)}, {QStringLiteral("قهوه"), 2.0, qint64(-45000)}}});
    struct Case {
        const char* text;
        int row;
        bool amount;
        QString expected;
    };
    const Case cases[] = {
        {"[Factor.StuffName]", 1, false, QStringLiteral("قهوه")},
        {"[Factor.StuffCount]", 0, false, QStringLiteral("1.5")},
        {"[Factor.StuffCount]", 1, false, QStringLiteral("2")},
        {"[Factor.Sum]", 0, true, QStringLiteral("1,234,567")},
        {"[Factor.Sum]", 1, true, QStringLiteral("-45,000")},
        {"جمع: [Factor.Sum] ریال", 0, true, QStringLiteral("جمع: 1,234,567 ریال")},
        {"[Factor.NoSuchColumn]|[Other.StuffName]|[not an expression", 0, false, QStringLiteral("||[not an expression")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvaluateText(QString::fromUtf8(c.text), data, QStringLiteral("Factor"), c.row, c.amount), c.expected) << c.text;
    // Outside the band that repeats over it, a set reads as its first row.
    EXPECT_EQ(EvaluateText(QStringLiteral("[Factor.StuffName]"), data, QString(), 1, false), QStringLiteral("چای"));
}

TEST(ReportEngine, SupplyTemplatesHoldEveryObjectTheProgramFills) {
    ReportTemplate t;
    QString error;
    ASSERT_TRUE(LoadTemplate(QStringLiteral(TOLKA_REPORTS_SRC "/FactorFish.tfr"), &t, &error)) << error.toStdString();
    for (const char* name : {"Memo33", "CellPhone", "DiscountPrice", "TaxPrice", "FishNo", "FactorNo", "FactorDate", "AccName", "Tax",
                             "Pardakht", "PanelPrice", "FinalPrice", "RemainPrice", "TableNo", "PosPrice", "CashPrice", "CurrencyText",
                             "CustCount", "SendType", "Mobile", "NameFamily", "Des", "Addr", "SumPriceDisFactor", "DiscountPriceRow",
                             "SumTaxRow", "FinalPriceBefore", "SumPriceDis", "Username", "Usernamefamily", "CurrencyName"})
        EXPECT_NE(t.object(QLatin1String(name)), nullptr) << name;
    EXPECT_NE(t.band(QStringLiteral("Footer1")), nullptr);
    ReportTemplate k;
    ASSERT_TRUE(LoadTemplate(QStringLiteral(TOLKA_REPORTS_SRC "/Kitchen.tfr"), &k, &error)) << error.toStdString();
    EXPECT_NE(k.band(QStringLiteral("Footer1")), nullptr);
}

TEST(ReportEngine, TemplateFileRoundTripAndRefusals) {
    ReportTemplate t;
    ASSERT_TRUE(LoadTemplate(QStringLiteral(TOLKA_REPORTS_SRC "/FactorFish.tfr"), &t, nullptr));
    ReportTemplate back;
    ASSERT_TRUE(ParseTemplate(SerializeTemplate(t), &back, nullptr));
    EXPECT_EQ(SerializeTemplate(back), SerializeTemplate(t));

    const char* bad[] = {
        "not json",
        R"({"format":"other","version":1})",
        R"({"format":"tolka-report","version":2,"page":{"width":80}})",
        R"({"format":"tolka-report","version":1,"page":{"width":5}})",
        R"({"format":"tolka-report","version":1,"page":{"width":80},"bands":[{"name":"B","kind":"sideways"}]})",
    };
    for (const char* json : bad) {
        ReportTemplate keep = t;
        QString error;
        EXPECT_FALSE(ParseTemplate(QByteArray(json), &keep, &error)) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
        EXPECT_EQ(SerializeTemplate(keep), SerializeTemplate(t)) << "a refused file leaves the template as it was";
    }
}

// A receipt of n lines on the paper the template names; the page count and size from the PDF.
struct Printed {
    int pages = 0;
    QSizeF sizeMm;
    QString text;
};

Printed printLines(double width, double height, int lines) {
    ReportTemplate t;
    t.pageWidth = width;
    t.pageHeight = height;
    ReportBand title{QStringLiteral("ReportTitle1"), BandKind::Title, {}, 10, true, {}};
    ReportObject head;
    head.name = QStringLiteral("FishNo");
    head.text = QStringLiteral("رسید");
    head.w = t.contentWidth();
    title.objects << head;
    ReportBand data{QStringLiteral("MasterData1"), BandKind::MasterData, QStringLiteral("Factor"), 6, true, {}};
    ReportObject name;
    name.text = QStringLiteral("[Factor.StuffName]");
    name.w = t.contentWidth();
    name.h = 6;
    data.objects << name;
    ReportBand footer{QStringLiteral("Footer1"), BandKind::Footer, {}, 2, true, {}};
    t.bands = {title, data, footer};
    EXPECT_TRUE(AddFooterLine(t));
    ReportData d;
    DataSet ds{{QStringLiteral("StuffName")}, {}};
    for (int i = 1; i <= lines; ++i) ds.rows << QVariantList{QStringLiteral("ردیف %1").arg(i)};
    d.insert(QStringLiteral("Factor"), ds);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    QString error;
    EXPECT_TRUE(PrintReport(t, d, &printer, &error)) << error.toStdString();
    Printed p;
    p.pages = tolka::test::PrintQueues::pdfPages(path);
    p.sizeMm = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    p.text = tolka::test::PrintQueues::pdfText(path);
    return p;
}

TEST(ReportEngine, PaperFollowsTheTemplate) {
    EnsureReportFonts();
    const Printed roll58 = printLines(58, 0, 10);
    const Printed roll80 = printLines(80, 0, 10);
    const Printed roll80long = printLines(80, 0, 60);
    EXPECT_EQ(roll58.pages, 1);
    EXPECT_NEAR(roll58.sizeMm.width(), 58, 0.5);
    EXPECT_NEAR(roll80.sizeMm.width(), 80, 0.5);
    EXPECT_EQ(roll80long.pages, 1) << "a roll never breaks into pages";
    // 50 more lines of 6 mm each.
    EXPECT_NEAR(roll80long.sizeMm.height() - roll80.sizeMm.height(), 300, 1.5);
    EXPECT_TRUE(roll80long.text.contains(QStringLiteral("ردیف 60"))) << roll80long.text.toStdString();

    const Printed a5 = printLines(148, 210, 60);
    EXPECT_NEAR(a5.sizeMm.width(), 148, 0.5);
    EXPECT_NEAR(a5.sizeMm.height(), 210, 0.5);
    EXPECT_GE(a5.pages, 2) << "60 lines of 6 mm do not fit one A5 sheet";
    for (int i : {1, 30, 60}) EXPECT_TRUE(a5.text.contains(QStringLiteral("ردیف %1").arg(i))) << i;
    // The footer closes every sheet.
    EXPECT_EQ(a5.text.count(QStringLiteral("tolkavesk.ir")), a5.pages);
}

// An address and an order description of any length: each wrapping text grows and pushes what
// lies below it down, so nothing of the supplied templates prints over anything else.
TEST(ReportEngine, WrappingTextsNeverOverlapWhatFollows) {
    EnsureReportFonts();
    QTemporaryDir dir;
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(dir.filePath(QStringLiteral("x.pdf")));
    const QString longText = QStringLiteral("خیابان ولیعصر، بالاتر از میدان ونک، کوچه سوم، پلاک ۱۲، طبقه چهارم، واحد ۸ ").repeated(4);
    for (const char* name : {"FactorFish", "Kitchen"}) {
        for (const QString& text : {QStringLiteral("کوتاه"), longText}) {
            ReportTemplate t;
            QString error;
            ASSERT_TRUE(LoadTemplate(QStringLiteral(TOLKA_REPORTS_SRC "/") + QLatin1String(name) + QStringLiteral(".tfr"), &t, &error))
                << error.toStdString();
            for (const char* o : {"Addr", "Des"})
                if (ReportObject* obj = t.object(QLatin1String(o))) obj->text = text;
            for (const ReportBand& b : t.bands) {
                const QList<QRectF> at = PlaceBandObjects(b, ReportData(), 0, &device);
                for (int i = 0; i < b.objects.size(); ++i)
                    for (int j = i + 1; j < b.objects.size(); ++j) {
                        const ReportObject &a = b.objects[i], &c = b.objects[j];
                        if (!a.visible || !c.visible) continue;
                        const QRectF da(a.x, a.y, a.w, a.h), dc(c.x, c.y, c.w, c.h);
                        if (da.intersects(dc)) continue;  // designed to overlap
                        EXPECT_FALSE(at[i].intersects(at[j])) << name << ": " << a.name.toStdString() << " over "
                                                              << c.name.toStdString() << " with " << text.size() << " letters";
                    }
                EXPECT_GE(LayoutReport(t, ReportData(), &device).pageHeight, 0);
            }
            if (const ReportObject* des = t.object(QStringLiteral("Des")); des && text == longText) {
                const ReportBand* title = nullptr;
                for (const ReportBand& b : t.bands)
                    for (const ReportObject& o : b.objects)
                        if (&o == des) title = &b;
                ASSERT_TRUE(title);
                const QList<QRectF> at = PlaceBandObjects(*title, ReportData(), 0, &device);
                double bottom = 0;
                for (const QRectF& r : at) bottom = std::max(bottom, r.bottom());
                EXPECT_GT(bottom, title->height) << name << ": the band grows with its texts";
            }
        }
    }
}

}  // namespace
