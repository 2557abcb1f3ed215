// The report engine without a print system: expressions, number texts, the template file, and
// how the paper follows the template (a roll grows with the lines, a sheet flows onto pages).
#include "PrintQueues.h"
#include "printing/ReceiptFill.h"
#include "printing/ReportEngine.h"

#include <QPrinter>
#include <QRegularExpression>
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

// Every number of a paper in one digit set, whatever set the data or the cashier's keyboard used:
// amounts, counts, dates, times, numbers inside typed texts; separators between digits follow.
TEST(ReportEngine, OneDigitSetPerPaper) {
    struct Case {
        const char* in;
        const char* persian;
        const char* latin;
    };
    const Case cases[] = {
        {"1,250,000", "۱٬۲۵۰٬۰۰۰", "1,250,000"},
        {"۱٬۲۵۰٬۰۰۰", "۱٬۲۵۰٬۰۰۰", "1,250,000"},
        {"1.5", "۱٫۵", "1.5"},
        {"تاریخ: 1405/09/23", "تاریخ: ۱۴۰۵/۰۹/۲۳", "تاریخ: 1405/09/23"},
        {"ساعت: 19:42", "ساعت: ۱۹:۴۲", "ساعت: 19:42"},
        {"میز ۱2 و ٣ نفر", "میز ۱۲ و ۳ نفر", "میز 12 و 3 نفر"},
        {"سلام، خوش آمدید. tolkavesk.ir", "سلام، خوش آمدید. tolkavesk.ir", "سلام، خوش آمدید. tolkavesk.ir"},
        {"2 ← 3", "۲ ← ۳", "2 ← 3"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PaperDigitsText(QString::fromUtf8(c.in), false), QString::fromUtf8(c.persian)) << c.in;
        EXPECT_EQ(PaperDigitsText(QString::fromUtf8(c.in), true), QString::fromUtf8(c.latin)) << c.in;
    }

    // On paper: a line's amount and count, a date, a typed Persian number; nothing of the other set.
    EnsureReportFonts();
    ReportTemplate t;
    ReportBand title{QStringLiteral("ReportTitle1"), BandKind::Title, {}, 12, true, {}};
    ReportObject date;
    date.text = QStringLiteral("تاریخ: 1405/09/23");
    date.w = t.contentWidth();
    ReportObject typed = date;
    typed.text = QStringLiteral("میز ۱۲");
    typed.y = 6;
    title.objects << date << typed;
    ReportBand lines{QStringLiteral("MasterData1"), BandKind::MasterData, QStringLiteral("Factor"), 6, true, {}};
    ReportObject sum;
    sum.text = QStringLiteral("[Factor.Sum]");
    sum.amount = true;
    sum.w = 30;
    ReportObject count = sum;
    count.text = QStringLiteral("[Factor.Count]");
    count.amount = false;
    count.x = 40;
    lines.objects << sum << count;
    ReportBand footer{QStringLiteral("Footer1"), BandKind::Footer, {}, 2, true, {}};
    t.bands = {title, lines, footer};
    ReportData data;
    data.insert(QStringLiteral("Factor"), DataSet{{QStringLiteral("Sum"), QStringLiteral("Count")}, {{qint64(1250000), 1.5}}});
    const QRegularExpression latinDigit(QStringLiteral("[0-9]")), persianDigit(QStringLiteral("[\\x{06F0}-\\x{06F9}\\x{0660}-\\x{0669}]"));
    for (const PaperDigits digits : {PaperDigits::Persian, PaperDigits::Latin}) {
        t.digits = digits;
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("d.pdf")));
        QString error;
        ASSERT_TRUE(PrintReport(t, data, &printer, &error)) << error.toStdString();
        const QString text = tolka::test::PrintQueues::pdfText(printer.outputFileName());
        const bool latin = digits == PaperDigits::Latin;
        for (const QString& word : latin ? QStringList{QStringLiteral("1,250,000"), QStringLiteral("1.5"), QStringLiteral("1405/09/23"), QStringLiteral("12")}
                                         : QStringList{QStringLiteral("۱٬۲۵۰٬۰۰۰"), QStringLiteral("۱٫۵"), QStringLiteral("۱۴۰۵/۰۹/۲۳"), QStringLiteral("۱۲")})
            EXPECT_TRUE(text.contains(word)) << word.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(latin ? persianDigit : latinDigit)) << "one digit set per paper\n" << text.toStdString();
    }
}

// An optional field hidden when empty (or zero) takes its label and, when nothing else prints on
// its row, the row itself: what follows moves up and the band is shorter by as much.
TEST(ReportEngine, EmptyOptionalFieldsHideWithTheirLabels) {
    ReportBand b{QStringLiteral("ReportSummary1"), BandKind::Summary, {}, 20, true, {}};
    auto object = [](const char* name, double x, double y, const char* text) {
        ReportObject o;
        o.name = QLatin1String(name);
        o.text = QString::fromUtf8(text);
        o.x = x;
        o.y = y;
        o.w = 30;
        return o;
    };
    // Row 0: wallet and its label; row 5: remainder beside a total that always prints; row 10:
    // the mobile (a label and its value in one object); row 15: the cashier.
    b.objects << object("PanelPriceLabel", 40, 0, "کیف پول:") << object("PanelPrice", 0, 0, "") << object("RemainPriceLabel", 40, 5, "مانده:")
              << object("RemainPrice", 0, 5, "") << object("Total", 70, 5, "جمع") << object("CellPhone", 0, 10, "")
              << object("Cashier", 0, 15, "صندوقدار");
    b.objects[0].labelFor = QStringLiteral("PanelPrice");
    b.objects[2].labelFor = QStringLiteral("RemainPrice");
    for (int i : {1, 3, 5}) b.objects[i].hideWhenEmpty = true;

    QTemporaryDir dir;
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(dir.filePath(QStringLiteral("x.pdf")));
    struct Case {
        const char* wallet;
        const char* remain;
        const char* mobile;
        QList<bool> shown;  // per object
        double cashierY;
    };
    const Case cases[] = {
        {"5,000", "2,000", "شماره همراه: 0912", {true, true, true, true, true, true, true}, 15},
        {"0", "0", "", {false, false, false, false, true, false, true}, 5},  // rows 0 and 10 close up
        {"", "۰", "", {false, false, false, false, true, false, true}, 5},
        {"5,000", "0", "", {true, true, false, false, true, false, true}, 10},
        {"0", "3,000", "شماره همراه: 0912", {false, false, true, true, true, true, true}, 10},
    };
    for (const Case& c : cases) {
        ReportBand filled = b;
        filled.objects[1].text = QString::fromUtf8(c.wallet);
        filled.objects[3].text = QString::fromUtf8(c.remain);
        filled.objects[5].text = QString::fromUtf8(c.mobile);
        const QList<QRectF> at = PlaceBandObjects(filled, ReportData(), 0, &device, PaperDigits::Latin);
        for (int i = 0; i < at.size(); ++i)
            EXPECT_EQ(at[i].isValid(), c.shown[i]) << filled.objects[i].name.toStdString() << " with " << c.wallet << "|" << c.remain;
        EXPECT_DOUBLE_EQ(at[6].y(), c.cashierY) << c.wallet << "|" << c.remain << "|" << c.mobile;
    }

    // The supplied receipts hide the optional fields, each label tied to its field, and a template
    // of the earlier format (no labelFor) still reads.
    ReportTemplate t;
    ASSERT_TRUE(LoadTemplate(QStringLiteral(TOLKA_REPORTS_SRC "/FactorFish.tfr"), &t, nullptr));
    for (const char* field : {"CellPhone", "PanelPrice", "RemainPrice"}) EXPECT_TRUE(t.object(QLatin1String(field))->hideWhenEmpty) << field;
    EXPECT_EQ(t.object(QStringLiteral("PanelPriceLabel"))->labelFor, QStringLiteral("PanelPrice"));
    EXPECT_EQ(t.object(QStringLiteral("RemainPriceLabel"))->labelFor, QStringLiteral("RemainPrice"));
    ReportTemplate back;
    ASSERT_TRUE(ParseTemplate(SerializeTemplate(t), &back, nullptr));
    EXPECT_EQ(back.object(QStringLiteral("RemainPriceLabel"))->labelFor, QStringLiteral("RemainPrice"));
    ReportTemplate old;
    ASSERT_TRUE(ParseTemplate(R"({"format":"tolka-report","version":1,"page":{"width":80},"bands":[{"name":"S","kind":"summary",)"
                              R"("objects":[{"name":"RemainPriceLabel","text":"مانده:","hideWhenEmpty":true}]}]})",
                              &old, nullptr));
    EXPECT_TRUE(old.object(QStringLiteral("RemainPriceLabel"))->labelFor.isEmpty());
}

// The template a receipt reads is parsed once, and read again as soon as the file changes, even
// within the same moment and at the same size (a designer's save between two receipts).
TEST(ReportEngine, AKeptTemplateFollowsItsFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("R.tfr"));
    ReportTemplate t;
    ASSERT_TRUE(LoadTemplate(QStringLiteral(TOLKA_REPORTS_SRC "/FactorFish.tfr"), &t, nullptr));
    for (const double width : {80.0, 58.0, 60.0}) {
        t.pageWidth = width;
        ASSERT_TRUE(SaveTemplate(path, t, nullptr));
        for (int twice = 0; twice < 2; ++twice) {
            ReportTemplate read;
            ASSERT_TRUE(LoadTemplateKept(path, &read, nullptr));
            EXPECT_EQ(read.pageWidth, width);
        }
    }
    ReportTemplate none;
    QString error;
    EXPECT_FALSE(LoadTemplateKept(dir.filePath(QStringLiteral("gone.tfr")), &none, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A printer that prints less than the template's paper (a 58 mm roll printing 48 mm, or margins
// of its own) gets the whole content, shrunk when it must, its right-hand side kept on paper.
TEST(ReportEngine, ContentFitsWhatThePrinterPrints) {
    ReportTemplate t;
    t.pageWidth = 58;
    t.marginLeft = t.marginRight = 2;  // content 2..56
    struct Case {
        double paper, minLeft, minRight;
        double scale, dx;
    };
    const Case cases[] = {
        {58, 0, 0, 1, 0},              // all of it prints
        {58, 2, 2, 1, 0},              // margins within the template's
        {58, 5, 5, 48.0 / 54, 5 - 2 * 48.0 / 54},  // 48 mm printable: shrunk to fit between 5 and 53
        {58, 0, 4, 1, -2},             // the right edge moved in: shifted left, the same size
        {48, 0, 0, 48.0 / 54, -2 * 48.0 / 54},  // a narrower roll
    };
    for (const Case& c : cases) {
        const PaperFit fit = FitToPaper(t, c.paper, c.minLeft, c.minRight);
        EXPECT_NEAR(fit.scale, c.scale, 1e-9) << c.paper << " " << c.minLeft << " " << c.minRight;
        EXPECT_NEAR(fit.dx, c.dx, 1e-9) << c.paper << " " << c.minLeft << " " << c.minRight;
        // Content edges on paper: within what prints.
        const double left = fit.dx + fit.scale * 2, right = fit.dx + fit.scale * 56;
        EXPECT_GE(left, c.minLeft - 1e-9);
        EXPECT_LE(right, c.paper - c.minRight + 1e-9);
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
    EXPECT_TRUE(roll80long.text.contains(QStringLiteral("ردیف ") + tolka::test::Fa("60"))) << roll80long.text.toStdString();

    const Printed a5 = printLines(148, 210, 60);
    EXPECT_NEAR(a5.sizeMm.width(), 148, 0.5);
    EXPECT_NEAR(a5.sizeMm.height(), 210, 0.5);
    EXPECT_GE(a5.pages, 2) << "60 lines of 6 mm do not fit one A5 sheet";
    for (int i : {1, 30, 60}) EXPECT_TRUE(a5.text.contains(QStringLiteral("ردیف ") + tolka::test::Fa(QByteArray::number(i).constData()))) << i;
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
