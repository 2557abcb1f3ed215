// The report designer driven as a user would: drag an object, edit it in the inspector, undo,
// redo, save, reopen; and the designer's picture for a person to look at.
#include "printing/PrintJob.h"
#include "printing/PrintSettings.h"
#include "printing/ReportEngine.h"
#include "printing/ui/ReportDesigner.h"
#include "support/TempDb.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QPrinter>
#include <QRegularExpression>
#include "store/SettingsCache.h"
#include <QtTest>
#include <memory>

using namespace tolka;
using namespace tolka::printing;

class TestDesigner : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() {
        sink.reset();
        tmp.reset();
    }
    void moveEditUndoRedoSaveReopen();
    void addAndDeleteObjectsAndBands();
    void previewShowsTheDeskAsItIsNowFilledAsPrinted();
    void paperWidthMarginsAndSaveAsANewTemplate();
    void paperBoxesTakePersianDigits();

private:
    QString copyDefault();
    void drag(QGraphicsView* view, QPointF fromScene, QPointF toScene);
    std::unique_ptr<test::TempDb> tmp;
    std::unique_ptr<test::RecordingSink> sink;
};

void TestDesigner::init() {
    tmp = std::make_unique<test::TempDb>();
    sink = std::make_unique<test::RecordingSink>();
}

QString TestDesigner::copyDefault() {
    QDir().mkpath(tmp->dir() + QStringLiteral("Reports"));
    const QString path = tmp->dir() + QStringLiteral("Reports/FactorFish.tfr");
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(TOLKA_REPORTS_SRC "/FactorFish.tfr"), path)) return {};
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void TestDesigner::drag(QGraphicsView* view, QPointF fromScene, QPointF toScene) {
    QWidget* vp = view->viewport();
    const QPoint a = view->mapFromScene(fromScene), b = view->mapFromScene(toScene);
    QMouseEvent press(QEvent::MouseButtonPress, a, vp->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &press);
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = a + (b - a) * i / 4;
        QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, b, vp->mapToGlobal(b), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &release);
}

void TestDesigner::moveEditUndoRedoSaveReopen() {
    const QString path = copyDefault();
    QVERIFY(!path.isEmpty());
    ReportTemplate before;
    QVERIFY(LoadTemplate(path, &before, nullptr));
    const ReportObject original = *before.object(QStringLiteral("FactorNo"));

    ReportDesigner d;
    QVERIFY(d.openTemplate(path));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto* view = d.findChild<QGraphicsView*>(QStringLiteral("designView"));
    QVERIFY(view);
    const ObjectRef ref = d.document()->find(QStringLiteral("FactorNo"));
    QVERIFY(ref.valid());
    view->centerOn(d.scenePosOf(ref));

    // Drag by 6.3 mm left and 2.2 mm down: it lands on the millimetre grid, 6 and 2 away.
    const QPointF grab = d.scenePosOf(ref) + QPointF(8, 8);
    drag(view, grab, grab + QPointF(-6.3 * ReportDesigner::kScale, 2.2 * ReportDesigner::kScale));
    QTRY_COMPARE(d.document()->object(ref)->x, original.x - 6);
    QCOMPARE(d.document()->object(ref)->y, original.y + 2);

    // Change its text in the inspector.
    QTRY_COMPARE(d.selected().band, ref.band);
    auto* text = d.findChild<QLineEdit*>(QStringLiteral("InspText"));
    QVERIFY(text && text->isEnabled());
    text->setFocus();
    text->selectAll();
    // Typed key by key (QTest's typing knows only Latin letters).
    for (const QChar c : QStringLiteral("شماره سند")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(text, &press);
    }
    QTest::keyClick(text, Qt::Key_Return);
    QTRY_COMPARE(d.document()->object(ref)->text, QStringLiteral("شماره سند"));

    auto* undo = d.findChild<QAction*>(QStringLiteral("undoAction"));
    auto* redo = d.findChild<QAction*>(QStringLiteral("redoAction"));
    QVERIFY(undo && redo);
    undo->trigger();
    QCOMPARE(d.document()->object(ref)->text, original.text);
    undo->trigger();
    QCOMPARE(d.document()->object(ref)->x, original.x);
    redo->trigger();
    redo->trigger();
    QCOMPARE(d.document()->object(ref)->text, QStringLiteral("شماره سند"));
    QVERIFY(!redo->isEnabled());

    // The picture of the designer, for a person to look at.
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral(TOLKA_SAMPLES_DIR));
    QVERIFY(d.grab().save(QStringLiteral(TOLKA_SAMPLES_DIR "/designer.png")));

    d.findChild<QAction*>(QStringLiteral("ActSave"))->trigger();
    QVERIFY(sink->messages().isEmpty());

    ReportTemplate after;
    QString error;
    QVERIFY2(LoadTemplate(path, &after, &error), qPrintable(error));
    const ReportObject* saved = after.object(QStringLiteral("FactorNo"));
    QVERIFY(saved);
    QCOMPARE(saved->x, original.x - 6);
    QCOMPARE(saved->y, original.y + 2);
    QCOMPARE(saved->text, QStringLiteral("شماره سند"));
    // Nothing else changed: the same objects, each once.
    int count = 0;
    for (const auto& b : after.bands)
        for (const auto& o : b.objects) count += o.name == QLatin1String("FactorNo");
    QCOMPARE(count, 1);
    QCOMPARE(after.bands.size(), before.bands.size());
    *before.object(QStringLiteral("FactorNo")) = *saved;
    QCOMPARE(SerializeTemplate(after), SerializeTemplate(before));

    ReportDesigner reopened;
    QVERIFY(reopened.openTemplate(path));
    QCOMPARE(reopened.document()->object(reopened.document()->find(QStringLiteral("FactorNo")))->text, QStringLiteral("شماره سند"));
}

void TestDesigner::addAndDeleteObjectsAndBands() {
    const QString path = copyDefault();
    ReportDesigner d;
    QVERIFY(d.openTemplate(path));
    d.show();
    const int bands = d.document()->report().bands.size();
    d.selectObject(d.document()->find(QStringLiteral("FishNo")));
    d.findChild<QAction*>(QStringLiteral("ActAddObject"))->trigger();
    const ObjectRef added = d.selected();
    QVERIFY(added.valid());
    const QString name = d.document()->object(added)->name;
    QVERIFY(!name.isEmpty());
    QVERIFY(d.document()->find(name).valid());
    d.findChild<QAction*>(QStringLiteral("ActDeleteObject"))->trigger();
    QVERIFY(!d.document()->find(name).valid());

    const int band = d.document()->addBand(BandKind::Summary);
    QCOMPARE(d.document()->report().bands.size(), bands + 1);
    QCOMPARE(d.document()->report().bands[band].kind, BandKind::Summary);
    d.document()->deleteBand(band);
    QCOMPARE(d.document()->report().bands.size(), bands);
    // Every step undoes back to the file as opened.
    while (d.document()->undoStack()->canUndo()) d.document()->undoStack()->undo();
    ReportTemplate file;
    QVERIFY(LoadTemplate(path, &file, nullptr));
    QCOMPARE(SerializeTemplate(d.document()->report()), SerializeTemplate(file));
}

// The designer's picture of the invoice is the desk's at the moment of the preview, and it is
// filled as the print of the saved factor fills it (shop name, the edited factor's title).
void TestDesigner::previewShowsTheDeskAsItIsNowFilledAsPrinted() {
    SettingsValues v = Settings().snapshot();
    v.ShopName = QStringLiteral("کافه نمونه");
    v.CurrencyName = QStringLiteral("ریال");
    Settings().replace(v);
    const QString path = copyDefault();
    QVERIFY(!path.isEmpty());
    ReportDesigner d;
    QVERIFY(d.openTemplate(path));
    printing::DeskPrintState desk;
    desk.customer = QStringLiteral("مشتری اول");
    d.setDeskStateSource([&desk] { return desk; });
    desk.customer = QStringLiteral("مشتری دوم");  // the cashier went on after the designer opened
    desk.savedFactor = true;
    desk.modifiedBefore = true;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tmp->dir() + QStringLiteral("preview.pdf"));
    QVERIFY(d.paintFilled(&printer));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), printer.outputFileName(), QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]")));
    QVERIFY2(text.contains(QStringLiteral("مشتری دوم")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("مشتری اول")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("کافه نمونه")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("فاکتور اصلاحی")) && !text.contains(QStringLiteral("فاکتور فروش اصلاحی")), qPrintable(text));
}

// A cashier on the Persian layout types the paper's sizes in Persian digits.
void TestDesigner::paperBoxesTakePersianDigits() {
    const QString path = copyDefault();
    QVERIFY(!path.isEmpty());
    ReportDesigner d;
    d.setReportsDir(tmp->dir() + QStringLiteral("Reports"));
    QVERIFY(d.openTemplate(path));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const struct {
        const char* box;
        const char16_t* typed;
        double value;
    } cases[] = {{"paperWidthSpin", u"۵۸", 58.0}, {"marginLeftSpin", u"۲٫۵", 2.5}};
    for (const auto& c : cases) {
        auto* box = d.findChild<QDoubleSpinBox*>(QLatin1String(c.box));
        QVERIFY(box);
        box->setFocus();
        box->selectAll();
        // Each character as one key of the Persian layout (QTest types Latin-1 only).
        for (const QChar ch : QString::fromUtf16(c.typed))
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->value(), c.value);
    }
    QTRY_COMPARE(d.document()->report().pageWidth, 58.0);
}

// The 80 mm receipt made a 58 mm one in the designer: the paper's width and margins in the
// inspector, every object kept in proportion inside the narrower paper (nothing of the right-hand,
// Persian side left beyond it), then saved as a new template of the Reports folder that the
// desk's designer menu and the print settings offer; the original stays as it was.
void TestDesigner::paperWidthMarginsAndSaveAsANewTemplate() {
    const QString path = copyDefault();
    QVERIFY(!path.isEmpty());
    const QString reports = tmp->dir() + QStringLiteral("Reports");
    ReportDesigner d;
    d.setReportsDir(reports);
    QVERIFY(d.openTemplate(path));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const ReportTemplate before = d.document()->report();

    auto type = [](QDoubleSpinBox* box, const QString& value) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, value);
        QTest::keyClick(box, Qt::Key_Return);
    };
    auto* width = d.findChild<QDoubleSpinBox*>(QStringLiteral("paperWidthSpin"));
    auto* right = d.findChild<QDoubleSpinBox*>(QStringLiteral("marginRightSpin"));
    QVERIFY(width && right && d.findChild<QDoubleSpinBox*>(QStringLiteral("marginLeftSpin")) &&
            d.findChild<QDoubleSpinBox*>(QStringLiteral("marginTopSpin")) && d.findChild<QDoubleSpinBox*>(QStringLiteral("marginBottomSpin")));
    QCOMPARE(width->value(), 80.0);
    type(width, QStringLiteral("58"));
    QTRY_COMPARE(d.document()->report().pageWidth, 58.0);
    type(right, QStringLiteral("3"));
    QTRY_COMPARE(d.document()->report().marginRight, 3.0);
    const ReportTemplate& t = d.document()->report();
    QCOMPARE(t.contentWidth(), 53.0);
    for (const ReportBand& b : t.bands)
        for (const ReportObject& o : b.objects) {
            QVERIFY2(o.x >= 0 && o.x + o.w <= t.contentWidth() + 0.01, qPrintable(o.name));
            const ReportObject* was = nullptr;
            for (const ReportBand& bb : before.bands)
                for (const ReportObject& oo : bb.objects)
                    if (oo.name == o.name) was = &oo;
            QVERIFY(was);
            // In proportion: the right edge of a right-hand label stays on the right edge.
            QVERIFY2(std::abs((o.x + o.w) / t.contentWidth() - (was->x + was->w) / before.contentWidth()) < 0.01, qPrintable(o.name));
        }
    // The scene's paper is the paper: 58 mm wide with its margins, every object on it.
    auto paperRect = [&d] {
        QRectF paper;
        for (QGraphicsItem* it : d.findChild<QGraphicsView*>(QStringLiteral("designView"))->scene()->items())
            if (it->data(2).toString() == QLatin1String("paper")) paper = it->sceneBoundingRect();
        return paper;
    };
    QTRY_COMPARE(qRound(paperRect().width() / ReportDesigner::kScale), 58);
    const QRectF paper = paperRect();
    for (int b = 0; b < t.bands.size(); ++b)
        for (int o = 0; o < t.bands[b].objects.size(); ++o) {
            const QPointF at = d.scenePosOf({b, o});
            QVERIFY(paper.contains(QRectF(at, QSizeF(t.bands[b].objects[o].w, t.bands[b].objects[o].h) * ReportDesigner::kScale)));
        }
    QCoreApplication::processEvents();
    QVERIFY(d.grab().save(QStringLiteral(TOLKA_SAMPLES_DIR "/designer-58.png")));

    // Saved as a new template; a name that is a path, or taken, is refused with a message.
    QVERIFY(!d.saveAsNamed(QStringLiteral("../Elsewhere")));
    QVERIFY(!d.saveAsNamed(QStringLiteral("FactorFish")));
    QCOMPARE(sink->messages().size(), 2);
    QVERIFY(d.saveAsNamed(QStringLiteral("Receipt58")));
    QCOMPARE(d.document()->path(), reports + QStringLiteral("/Receipt58.tfr"));
    ReportTemplate saved, original;
    QVERIFY(LoadTemplate(reports + QStringLiteral("/Receipt58.tfr"), &saved, nullptr));
    QCOMPARE(saved.pageWidth, 58.0);
    QCOMPARE(saved.marginRight, 3.0);
    QVERIFY(LoadTemplate(path, &original, nullptr));
    QCOMPARE(SerializeTemplate(original), SerializeTemplate(before));
    QStringList captions;
    for (const PrintMenuEntry& e : DesignMenuEntries(reports)) captions << e.caption;
    QVERIFY2(captions.contains(QStringLiteral("Receipt58")), qPrintable(captions.join(QLatin1Char(','))));
    QVERIFY(AddPrinterRow(QStringLiteral("counter"), 1, QStringLiteral("Receipt58"), {}, -1, reports).added);

    // The inspector ties a label to its field and hides a field when empty; both are saved.
    const ObjectRef label = d.document()->find(QStringLiteral("CashPriceLabel"));
    d.selectObject(label);
    auto* labelFor = d.findChild<QLineEdit*>(QStringLiteral("InspLabelFor"));
    QVERIFY(labelFor && labelFor->isEnabled() && labelFor->text().isEmpty());
    labelFor->setFocus();
    QTest::keyClicks(labelFor, QStringLiteral("CashPrice"));
    QTest::keyClick(labelFor, Qt::Key_Return);
    QTRY_COMPARE(d.document()->object(label)->labelFor, QStringLiteral("CashPrice"));
    const ObjectRef field = d.document()->find(QStringLiteral("CashPrice"));
    d.selectObject(field);
    auto* hide = d.findChild<QCheckBox*>(QStringLiteral("InspHideEmpty"));
    QVERIFY(hide && !hide->isChecked());
    hide->click();
    QTRY_VERIFY(d.document()->object(field)->hideWhenEmpty);
    QVERIFY(d.save());
    ReportTemplate tied;
    QVERIFY(LoadTemplate(reports + QStringLiteral("/Receipt58.tfr"), &tied, nullptr));
    QCOMPARE(tied.object(QStringLiteral("CashPriceLabel"))->labelFor, QStringLiteral("CashPrice"));
    QVERIFY(tied.object(QStringLiteral("CashPrice"))->hideWhenEmpty);

    // Undo takes the paper back to 80 mm.
    while (d.document()->undoStack()->canUndo()) d.document()->undoStack()->undo();
    QCOMPARE(SerializeTemplate(d.document()->report()), SerializeTemplate(before));
}

QTEST_MAIN(TestDesigner)
#include "test_designer.moc"
