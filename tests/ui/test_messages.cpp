// The message box, the standard messages, the toast and the blinking input box, driven the way
// a cashier drives them: keys, clicks and what the windows show.
#include "common/Messages.h"
#include "common/DisplayFormat.h"
#include "common/ui/AppFont.h"
#include "common/ui/FlashControl.h"
#include "common/ui/InputBox.h"
#include "common/ui/MessageBox.h"
#include "common/ui/Toast.h"
#include "common/ui/UiMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMenu>
#include <QPainterPath>
#include <QRawFont>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include "support/WhenModal.h"

#include <QtTest>
#include <functional>
#include <thread>

using namespace tolka;

namespace {

using tolka::test::whenModal;

// Looks a button up by object name and returns null when the box has no such button;
// messageBoxButtonsStandWhereDrawn relies on that to see that a notice has no Yes or No.
QPushButton* buttonNamed(QWidget* box, const char* name) {
    return box->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Records shows and hides of a window, which may come and go between two looks at it.
struct ShowHideLog : QObject {
    // Counts Show and Hide events and keeps the geometry at the moment of showing, because the
    // toast may already be gone by the time the test looks at it.
    int shows = 0, hides = 0;
    QRect shownAt;
    // Returns false, so every event still reaches the watched window unchanged.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            ++shows;
            shownAt = static_cast<QWidget*>(o)->geometry();
        } else if (e->type() == QEvent::Hide) {
            ++hides;
        }
        return false;
    }
};

// The offscreen platform warns on every opacity step of the toast; that says nothing here.
QtMessageHandler g_previousHandler = nullptr;
// Drops only messages with this prefix and passes the rest to the handler that initTestCase saved.
void dropPlatformLimits(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (msg.startsWith(QLatin1String("This plugin does not support"))) return;
    g_previousHandler(type, context, msg);
}

}  // namespace

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { g_previousHandler = qInstallMessageHandler(dropPlatformLimits); }
    void messageBoxAnswers_data();
    void messageBoxAnswers();
    void messageBoxButtonsStandWhereDrawn();
    void messageBoxBandColour_data();
    void messageBoxBandColour();
    void longMessageDoesNotGrowTheBox();
    void messageBoxFromWorkerThread();

    void standardMessageResults_data();
    void standardMessageResults();
    void standardConfirmTabsToNoFirst();
    void standardMessageOutOfRangeShowsNothing();

    void toastShowsThenHides_data();
    void toastShowsThenHides();
    void clickOnToastHidesAndClears();
    void toastStaysInTheTopBandOfTheActiveWindow();

    void flashEnablesFocusesAndEndsInSecondColour();
    void flashLeavesOtherWidgetsAlone();

    void houseFontDrawsPersianDigitsAndLatinComma();
    void qtOwnTextsArePersian();
    void askTextHasPersianButtonsAndShowsItsTitle();
};

// -- the program's message box ------------------------------------------------------------------

enum Action { PressEnter, PressEscape, ClickYes, ClickNo, CloseBox };

// Escape and closing the box give false for both kinds, and clicking a button gives that button's
// answer. Enter follows the default: with default No it gives false, with default Yes it gives
// true, and a notice's Enter gives true.
void TestMessages::messageBoxAnswers_data() {
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("defaultNo");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("expected");

    QTest::newRow("question, default No, Enter") << true << true << int(PressEnter) << false;
    QTest::newRow("question, default No, Escape") << true << true << int(PressEscape) << false;
    QTest::newRow("question, default No, click Yes") << true << true << int(ClickYes) << true;
    QTest::newRow("question, default Yes, Enter") << true << false << int(PressEnter) << true;
    QTest::newRow("question, default Yes, click No") << true << false << int(ClickNo) << false;
    QTest::newRow("question, close box") << true << false << int(CloseBox) << false;
    QTest::newRow("notice, Enter") << false << false << int(PressEnter) << true;
    QTest::newRow("notice, Escape") << false << false << int(PressEscape) << false;
    QTest::newRow("notice, close box") << false << false << int(CloseBox) << false;
}

// whenModal runs the callback once the box is the modal window. It records which widget has focus
// before acting, so the test checks the initial focus as well as the answer. Keys go to the
// focused widget, or to the box when none has focus.
void TestMessages::messageBoxAnswers() {
    QFETCH(bool, question);
    QFETCH(bool, defaultNo);
    QFETCH(int, action);
    QFETCH(bool, expected);

    QString focusedName;
    whenModal([&](QWidget* box) {
        QWidget* focused = box->focusWidget();
        focusedName = focused ? focused->objectName() : QString();
        switch (action) {
        case PressEnter: QTest::keyClick(focused ? focused : box, Qt::Key_Return); break;
        case PressEscape: QTest::keyClick(focused ? focused : box, Qt::Key_Escape); break;
        case ClickYes: QTest::mouseClick(buttonNamed(box, "btnYes"), Qt::LeftButton); break;
        case ClickNo: QTest::mouseClick(buttonNamed(box, "btnNo"), Qt::LeftButton); break;
        case CloseBox: box->close(); break;
        }
    });
    const bool answer = ShowMessageBoxUi(QStringLiteral("سفارش ذخیره شود؟"), QStringLiteral("پرسش"),
                                         question, defaultNo, MsgQuestion);
    QCOMPARE(answer, expected);
    // A notice focuses btnOk. A question focuses btnNo when defaultNo is set, and btnYes
    // otherwise.
    const char* wantFocus = !question ? "btnOk" : defaultNo ? "btnNo" : "btnYes";
    QCOMPARE(focusedName, QString::fromLatin1(wantFocus));
}

// The expected positions work out as follows. The button row's top is 170 - 52 + 9 = 127. In the
// 430-wide box the other tests expect, Yes sits at x 115 and No at 225, each 90 by 34, leaving a
// 20 px gap between them. A lone OK is centred at (430 - 90) / 2 = 170.
void TestMessages::messageBoxButtonsStandWhereDrawn() {
    // The box is right to left; the buttons must still stand at the x positions they were given.
    struct Seen { QRect yes, no, ok; int width = 0; Qt::LayoutDirection dir{}; bool yesBold = false, noBold = true; };
    Seen q, n;
    // Returns a callback bound to one Seen, so the same inspection fills q for the question and n
    // for the notice. Each button's origin is mapped into the box's own coordinates. noBold starts
    // true, so !q.noBold passes only if btnNo was found and is not bold.
    auto look = [](Seen& s) {
        return [&s](QWidget* box) {
            s.width = box->width();
            s.dir = box->layoutDirection();
            auto geo = [box](const char* name) {
                QPushButton* b = buttonNamed(box, name);
                return b ? QRect(b->mapTo(box, QPoint(0, 0)), b->size()) : QRect();
            };
            s.yes = geo("btnYes");
            s.no = geo("btnNo");
            s.ok = geo("btnOk");
            if (auto* y = buttonNamed(box, "btnYes")) s.yesBold = y->font().bold();
            if (auto* no = buttonNamed(box, "btnNo")) s.noBold = no->font().bold();
            // Closing the box ends its modal loop, so ShowMessageBoxUi returns and the next box
            // can be shown.
            box->close();
        };
    };
    whenModal(look(q));
    ShowMessageBoxUi(QStringLiteral("حذف شود؟"), QString(), true, false, MsgQuestion);
    whenModal(look(n));
    ShowMessageBoxUi(QStringLiteral("ذخیره شد"), QString(), false, false, MsgPlain);

    QCOMPARE(q.dir, Qt::RightToLeft);
    QCOMPARE(q.yes.topLeft(), QPoint(q.width / 2 - 100, 170 - 52 + 9));
    QCOMPARE(q.no.topLeft(), QPoint(q.width / 2 + 10, 170 - 52 + 9));
    QCOMPARE(q.yes.size(), QSize(90, 34));
    QVERIFY(q.yesBold);
    QVERIFY(!q.noBold);
    QCOMPARE(n.ok, QRect((n.width - 90) / 2, 170 - 52 + 9, 90, 34));
    QVERIFY(n.yes.isNull() && n.no.isNull());
}

void TestMessages::messageBoxBandColour_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QColor>("band");
    QTest::newRow("plain") << int(MsgPlain) << QColor(0x20, 0x80, 0xD0);
    QTest::newRow("question") << int(MsgQuestion) << QColor(0x00, 0x70, 0xC0);
    QTest::newRow("warning") << int(MsgWarning) << QColor(0xFF, 0xA5, 0x00);
    QTest::newRow("error") << int(MsgError) << QColor(0xDD, 0x33, 0x33);
    // An unknown kind, 9, is expected to draw the band in the palette's plain window colour.
    QTest::newRow("unknown kind") << 9 << QApplication::palette().color(QPalette::Window);
}

// Three pixels are sampled from a grab of the 430 by 170 box. The point (200, 2) is in the
// coloured top band and (5, 30) is in the white body. The point (5, 165) lies in the bottom 52 px
// button strip (y 118 to 170), which is F6F6F6 grey.
void TestMessages::messageBoxBandColour() {
    QFETCH(int, kind);
    QFETCH(QColor, band);
    QImage shot;
    whenModal([&](QWidget* box) {
        shot = box->grab().toImage();
        box->close();
    });
    ShowMessageBoxUi(QStringLiteral("متن"), QString(), false, false, kind);
    QCOMPARE(shot.size(), QSize(430, 170));
    QCOMPARE(shot.pixelColor(200, 2), band);
    QCOMPARE(shot.pixelColor(5, 30), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(5, 165), QColor(0xF6, 0xF6, 0xF6));
}

// About 200 copies of a sentence still leave the box at 430 by 170, and the label must lie within
// the top 118 px (170 - 52), above the button strip.
void TestMessages::longMessageDoesNotGrowTheBox() {
    QString text;
    for (int i = 0; i < 200; ++i) text += QStringLiteral("این یک پیام بسیار طولانی است ");
    QSize size;
    QRect labelInBox;
    QString title;
    whenModal([&](QWidget* box) {
        size = box->size();
        title = box->windowTitle();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("messageLabel")))
            labelInBox = QRect(label->mapTo(box, QPoint(0, 0)), label->size());
        box->close();
    });
    ShowMessageBoxUi(text, QStringLiteral("عنوان"), false, false, MsgPlain);
    QCOMPARE(size, QSize(430, 170));
    QCOMPARE(title, QStringLiteral("عنوان"));
    QVERIFY(QRect(0, 0, 430, 170 - 52).contains(labelInBox));
}

// The worker blocks in ShowMessageBox while QTRY keeps the main event loop turning, so the sink
// can show the box there. The value -1 marks "no answer yet", and clicking Yes is expected to give
// 1. The sink is removed before the comparisons, so a failing one cannot leave it installed for
// later slots.
void TestMessages::messageBoxFromWorkerThread() {
    // The logic layer asks from a worker; the sink must bring the box to the main thread.
    InstallUiMessageSink();
    QThread* shownOn = nullptr;
    whenModal([&](QWidget* box) {
        shownOn = box->thread();
        QTest::mouseClick(buttonNamed(box, "btnYes"), Qt::LeftButton);
    });
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = ShowMessageBox(QStringLiteral("ادامه؟"), QString(), true, true, MsgQuestion); });
    QTRY_VERIFY_WITH_TIMEOUT(answer != -1, 10000);
    worker.join();
    SetMessageSink(nullptr);
    QCOMPARE(answer.load(), 1);
    QCOMPARE(shownOn, qApp->thread());
}

// -- the platform's standard box ------------------------------------------------------------------

void TestMessages::standardMessageResults_data() {
    // Escape is given as NoButton and must give MrCancel, the same result as clicking Cancel. Both
    // confirm kinds share one title.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("press");  // a standard button, or NoButton for Escape
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("expected");

    const QString confirm = QStringLiteral("تائيد");
    QTest::newRow("information, OK") << int(StdInformation) << int(QMessageBox::Ok) << QStringLiteral("اطلاعات") << int(MrOk);
    QTest::newRow("confirm, Yes") << int(StdConfirm) << int(QMessageBox::Yes) << confirm << int(MrYes);
    QTest::newRow("confirm, No") << int(StdConfirm) << int(QMessageBox::No) << confirm << int(MrNo);
    QTest::newRow("confirm or cancel, Cancel") << int(StdConfirmCancel) << int(QMessageBox::Cancel) << confirm << int(MrCancel);
    QTest::newRow("confirm or cancel, Escape") << int(StdConfirmCancel) << int(QMessageBox::NoButton) << confirm << int(MrCancel);
    QTest::newRow("error, OK") << int(StdError) << int(QMessageBox::Ok) << QStringLiteral("خطا") << int(MrOk);
    QTest::newRow("warning, OK") << int(StdWarning) << int(QMessageBox::Ok) << QStringLiteral("اخطار") << int(MrOk);
}

// Only bold buttons are collected, so comparing them with want checks each button's text and its
// boldness at once. Both lists are sorted first, so button order plays no part.
void TestMessages::standardMessageResults() {
    QFETCH(int, kind);
    QFETCH(int, press);
    QFETCH(QString, title);
    QFETCH(int, expected);

    QString seenTitle;
    QStringList seenButtons;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        seenTitle = box->windowTitle();
        for (QAbstractButton* b : box->buttons()) {
            if (b->font().bold()) seenButtons << b->text();
        }
        if (press == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(box->button(QMessageBox::StandardButton(press)), Qt::LeftButton);
    });
    QCOMPARE(ShowStandardMessageUi(kind, QStringLiteral("پیام")), expected);
    QCOMPARE(seenTitle, title);
    // Every button is bold and in the system's words (Arabic yeh in "خير").
    QStringList want{QStringLiteral("بله")};
    // The two confirm kinds add a second button, and the kind with cancel adds a third.
    if (kind == StdConfirm || kind == StdConfirmCancel) want << QStringLiteral("خير");
    if (kind == StdConfirmCancel) want << QStringLiteral("انصراف");
    seenButtons.sort();
    want.sort();
    QCOMPARE(seenButtons, want);
}

// Walks the focus chain from the box until it comes back to the box, keeping visible buttons only.
// There must be exactly two, with No before Yes, so in this right-to-left box Tab reaches No
// first.
void TestMessages::standardConfirmTabsToNoFirst() {
    std::unique_ptr<QMessageBox> box(BuildStandardMessage(StdConfirm, QStringLiteral("پیام")));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QAbstractButton* no = box->button(QMessageBox::No);
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    QCOMPARE(box->layoutDirection(), Qt::RightToLeft);
    QList<QAbstractButton*> chain;
    for (QWidget* w = box->nextInFocusChain(); w != box.get(); w = w->nextInFocusChain())
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isVisible()) chain << b;
    QCOMPARE(chain.size(), 2);
    QCOMPARE(chain.first(), no);
    QCOMPARE(chain.last(), yes);
}

// The watch timer fires every 5 ms and closes and records any modal window. The kinds 0, 6 and -1
// must each return 0, 0 must build no box, and the 30 ms wait gives the watch several chances to
// catch a window that appeared late.
void TestMessages::standardMessageOutOfRangeShowsNothing() {
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            shown = true;
            m->close();
        }
    });
    watch.start(5);
    for (int kind : {0, 6, -1}) QCOMPARE(ShowStandardMessageUi(kind, QStringLiteral("پیام")), 0);
    QVERIFY(!BuildStandardMessage(0, QString()));
    QTest::qWait(30);
    QVERIFY(!shown);
}

// -- toast ------------------------------------------------------------------------------------------

void TestMessages::toastShowsThenHides_data() {
    // The same show-then-hide cycle is run once from the main thread and once from a worker
    // thread.
    QTest::addColumn<bool>("fromWorker");
    QTest::newRow("asked on the main thread") << false;
    QTest::newRow("asked from a worker") << true;
}

// The toast is a shared instance created by the first test that needs it, and later slots reuse
// it. A request from the main thread returns before the toast appears; the worker is joined first,
// so both paths are then waited on the same way. QTRY's default timeout bounds both the show and
// the hide.
void TestMessages::toastShowsThenHides() {
    QFETCH(bool, fromWorker);
    if (!ToastInstance()) SetToastInstance(new Toast);
    Toast* toast = ToastInstance();
    ShowHideLog log;
    toast->installEventFilter(&log);

    if (fromWorker) {
        std::thread([] { ShowMyToastUi(0, QStringLiteral("x")); }).join();
    } else {
        ShowMyToastUi(0, QStringLiteral("x"));
        QVERIFY(!toast->isVisible());  // returned at once, nothing shown yet
    }
    QTRY_VERIFY(log.shows == 1);
    QTRY_VERIFY(log.hides == 1 && !toast->isVisible());
    toast->removeEventFilter(&log);
    // After hiding itself, the toast has cleared its text as well.
    QVERIFY(toast->textLabel->text().isEmpty());

    // Over no window: a compact box at the top centre of the screen's free area.
    const QRect screen = toast->screen()->availableGeometry();
    QVERIFY(qAbs(log.shownAt.center().x() - screen.center().x()) <= 1);
    QVERIFY(log.shownAt.top() >= screen.top() && log.shownAt.top() - screen.top() < log.shownAt.height());
    QVERIFY(log.shownAt.width() < screen.width() / 2);
}

// Over the window in use the toast keeps to its top band, centred, clear of its sides and of
// its lower part (where the desk has its amounts and buttons); a long text wraps inside it.
void TestMessages::toastStaysInTheTopBandOfTheActiveWindow() {
    // The window spans x 120 to 1120 and y 90 to 690, so its centre x is 620 and its top band ends
    // at 90 + 600 / 6 = 190. Both the short text and the 24-fold long one must keep the toast's
    // bottom above 190. Each pass hides the toast and waits for it to go before showing it again.
    if (!ToastInstance()) SetToastInstance(new Toast);
    Toast* toast = ToastInstance();
    QWidget window;
    window.setGeometry(120, 90, 1000, 600);
    window.show();
    const QRect area = window.geometry();
    for (const QString& text : {QStringLiteral("فاکتور ارسال شد"), QStringLiteral("سفارش رسید ").repeated(24)}) {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        toast->showToast(text);
        const QRect at = toast->geometry();
        QVERIFY(qAbs(at.center().x() - area.center().x()) <= 1);
        QVERIFY(at.left() > area.left() && at.right() < area.right());
        QVERIFY(at.top() >= area.top());
        QVERIFY2(at.bottom() < area.top() + area.height() / 6, "the toast reaches below the window's top band");
        QCOMPARE(QApplication::activeWindow(), &window);  // it takes no focus
        toast->hideToast();
        QTRY_VERIFY(!toast->isVisible());
    }
}

// showToast shows the toast at once, and a click on its label hides it and clears the text with no
// wait in between.
void TestMessages::clickOnToastHidesAndClears() {
    if (!ToastInstance()) SetToastInstance(new Toast);
    Toast* toast = ToastInstance();
    toast->showToast(QStringLiteral("فاکتور ارسال شد"));
    QVERIFY(toast->isVisible());
    QCOMPARE(toast->textLabel->text(), QStringLiteral("فاکتور ارسال شد"));
    QTest::mouseClick(toast->textLabel, Qt::LeftButton);
    QVERIFY(!toast->isVisible());
    QVERIFY(toast->textLabel->text().isEmpty());
}

// -- blinking input box -----------------------------------------------------------------------------

void TestMessages::flashEnablesFocusesAndEndsInSecondColour() {
    // The edit starts disabled while the other edit has focus. Right after FlashControl returns,
    // the edit must be enabled and focused, with its Base colour set to the second colour b.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(other);
    layout->addWidget(edit);
    edit->setEnabled(false);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();

    const QColor a(0xFF, 0x40, 0x40), b(0xFF, 0xFF, 0xE0);
    FlashControl(edit, a, b);
    QVERIFY(edit->isEnabled());
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->palette().color(QPalette::Base), b);
}

// A label stays disabled and keeps its palette, so FlashControl changes nothing on a widget that
// is not an input box.
void TestMessages::flashLeavesOtherWidgetsAlone() {
    QLabel label;
    label.setEnabled(false);
    const QPalette before = label.palette();
    FlashControl(&label, Qt::red, Qt::yellow);
    QVERIFY(!label.isEnabled());
    QCOMPARE(label.palette(), before);
}

// -- Persian throughout ---------------------------------------------------------------------------

namespace {

// The outline a font draws for one character.
QPainterPath shapeOf(const QRawFont& font, const QString& ch) {
    // Uses the first glyph of the string. A character with no glyph gives an empty path, so two
    // missing characters would compare equal. The plain font check in the test below shows that
    // the comparison can tell digit forms apart.
    const QList<quint32> glyphs = font.glyphIndexesForString(ch);
    return glyphs.isEmpty() ? QPainterPath() : font.pathForGlyph(glyphs.first());
}

// A single character of Arabic script, which Persian is written in, is enough to count the text as
// Persian.
bool isPersian(const QString& s) {
    for (const QChar c : s)
        if (c.script() == QChar::Script_Arabic) return true;
    return false;
}

}  // namespace

// Once the bundled fonts are loaded, the application font and the family name the message box asks
// for both resolve to the house family. FormatAmount groups digits with an ASCII comma.
void TestMessages::houseFontDrawsPersianDigitsAndLatinComma() {
    LoadBundledFonts();
    QCOMPARE(QFontInfo(QApplication::font()).family(), HouseFontFamily());
    // The designed family the message box asks for lands on the same font.
    QCOMPARE(QFontInfo(QFont(QStringLiteral("IRANYekanXFaNum"), 20)).family(), HouseFontFamily());
    QCOMPARE(FormatAmount(1234567), QStringLiteral("1,234,567"));
    // Digits are stored as ASCII; the house font draws each as its Persian form, and the group
    // mark stays a comma (not the Arabic one).
    const QRawFont house = QRawFont::fromFont(QFont(HouseFontFamily(), 20));
    const QRawFont plain = QRawFont::fromFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    QVERIFY(house.isValid() && plain.isValid());
    for (int d = 0; d < 10; ++d) {
        // U+06F0 to U+06F9 are the Extended Arabic-Indic digits, so each pass pairs an ASCII digit
        // with its Persian form, for example '3' with U+06F3.
        const QString latin(QChar(u'0' + d)), persian(QChar(0x06F0 + d));
        QVERIFY2(shapeOf(house, latin) == shapeOf(house, persian), qPrintable(latin));
        // The plain family shows the difference the check above looks for.
        QVERIFY(shapeOf(plain, latin) != shapeOf(plain, persian));
    }
    // In the house font the ASCII comma must keep a shape of its own, different from the Arabic
    // comma.
    QVERIFY(shapeOf(house, QStringLiteral(",")) != shapeOf(house, QStringLiteral("،")));
}

// Skips when Qt's Persian translation cannot be loaded. Otherwise the four standard button texts
// and every non-separator entry of a line edit's context menu must contain Arabic script, and the
// menu must have at least 5 such entries.
void TestMessages::qtOwnTextsArePersian() {
    if (!LoadQtPersianTexts()) QSKIP("Qt's Persian translation is not installed (scripts/setup installs it)");
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                             QDialogButtonBox::No);
    for (QAbstractButton* b : buttons.buttons()) QVERIFY2(isPersian(b->text()), qPrintable(b->text()));
    QLineEdit edit;
    edit.setText(QStringLiteral("متن"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    int shown = 0;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        ++shown;
        QVERIFY2(isPersian(a->text()), qPrintable(a->text()));
    }
    QVERIFY(shown >= 5);
}

// The dialog must be wide enough for a title bar. That width is the title's advance in the dialog
// font made bold and 1.5 times as large, plus 3 × 46 px for three buttons and 32 px for an icon.
void TestMessages::askTextHasPersianButtonsAndShowsItsTitle() {
    const QString title = QStringLiteral("تبدیل درصد تخفیف");
    QStringList texts;
    int width = 0, wanted = 0;
    whenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<QInputDialog*>(w);
        QVERIFY(dlg);
        for (QPushButton* b : dlg->findChildren<QPushButton*>()) texts << b->text();
        width = dlg->width();
        // The title as a title bar may draw it: bold, half as large again, beside an icon and
        // three buttons.
        QFont bar = dlg->font();
        bar.setPointSizeF(bar.pointSizeF() * 1.5);
        bar.setBold(true);
        wanted = QFontMetrics(bar).horizontalAdvance(title) + 3 * 46 + 32;
        // When TOLKA_SHOTS is set, a picture of the dialog is saved into that directory.
        if (qEnvironmentVariableIsSet("TOLKA_SHOTS"))
            dlg->grab().save(qEnvironmentVariable("TOLKA_SHOTS") + QStringLiteral("/percent-box.png"));
        // The callback enters "10" and accepts, so AskText is expected to return "10" with ok set
        // to true.
        dlg->setTextValue(QStringLiteral("10"));
        dlg->accept();
    });
    bool ok = false;
    QCOMPARE(AskText(nullptr, title, QStringLiteral("لطفا درصد تخفیف را وارد نمایید"), &ok), QStringLiteral("10"));
    QVERIFY(ok);
    texts.sort();
    QCOMPARE(texts, QStringList({QStringLiteral("انصراف"), QStringLiteral("تایید")}));
    QVERIFY2(width >= wanted, qPrintable(QStringLiteral("%1 for a title of %2").arg(width).arg(wanted)));
}

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
