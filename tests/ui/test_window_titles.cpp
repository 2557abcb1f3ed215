// Every window of the desk and its dialogs says what it is in Persian in its title bar (an empty
// title shows the program's file name there).
#include "common/ui/Toast.h"
#include "desk/ui/DeskWindow.h"
#include "desk/ui/LineEditDialog.h"
#include "desk/ui/QuickTextDialog.h"
#include "desk/WorkingLines.h"
#include "dialogs/ui/NewCustomerDialog.h"
#include "dialogs/ui/CustomerSearchDialog.h"
#include "dialogs/ui/RecentFactorsDialog.h"
#include "dialogs/ui/GoodsSearchDialog.h"
#include "dialogs/ui/BarcodeChoiceDialog.h"
#include "dialogs/ui/WorkingHoursDialog.h"
#include "printing/ui/PrintSettingsDialog.h"
#include "sales/ui/SettlementDialog.h"
#include "store/Database.h"
#include "store/SettingsCache.h"
#include "support/TempDb.h"

#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>

using namespace tolka;

namespace {

// Persian letters, and no Latin ones.
bool persianTitle(const QString& t) {
    // A title passes only if it holds no ASCII Latin letter and at least one character in U+0600
    // to U+06FF; digits, spaces and punctuation change nothing, so "چای" passes and an empty title
    // fails because `persian` stays false.
    bool persian = false;
    for (const QChar c : t) {
        // Any ASCII letter rejects the title at once, so a mixed title such as "ذخیره F12" fails
        // even though it also holds Persian letters; letters outside a to z and A to Z are not
        // checked here.
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return false;
        // U+0600 to U+06FF is the Unicode Arabic block, where the Persian letters lie; a character
        // outside it leaves the flag as it was.
        persian = persian || (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF);
    }
    return persian;
}

}  // namespace

class TestWindowTitles : public QObject {
    Q_OBJECT
private slots:
    void everyWindowHasAPersianTitle();
};

void TestWindowTitles::everyWindowHasAPersianTitle() {
    // The temporary store and the message recorder are declared first, so they are destroyed after
    // every window built in the loop and after the `db` handle taken from it.
    tolka::test::TempDb tmp;
    tolka::test::RecordingSink sink;
    SettingsValues s;
    // The device GUID is put into the settings cache and also copied into `ctx.tempId` below.
    s.DeviceGUID = QStringLiteral("DESK-1");
    Settings().replace(s);
    const QSqlDatabase db = Db();
    desk::DeskContext ctx;
    ctx.db = db;
    ctx.tempId = s.DeviceGUID;
    desk::WorkingLine line;
    line.StuffName = QStringLiteral("چای");
    // The object name "Button1" is given to the button handed to QuickTextDialog; the button lives
    // until the slot ends, so it outlives that dialog.
    QPushButton quick;
    quick.setObjectName(QStringLiteral("Button1"));

    // Each entry pairs a name for the failure message with a factory, and the factories run only
    // inside the loop, so the windows are built one at a time; the lambdas that capture by
    // reference need `ctx`, `line`, `db` and `quick` to stay alive until the loop ends.
    const QList<std::pair<const char*, std::function<QWidget*()>>> windows = {
        {"desk", [] { return new DeskWindow; }},
        {"line dialog", [&] { return new LineEditDialog(ctx, desk::TaxState{}, line); }},
        {"quick text", [&] { return new QuickTextDialog(db, &quick); }},
        {"goods search", [&] { return new GoodsSearchDialog(db); }},
        {"customer search", [&] { return new CustomerSearchDialog(db); }},
        {"recent factors", [] { return new RecentFactorsDialog(0); }},
        {"card totals", [] { return new CardReaderTotalsDialog({}); }},
        {"shared barcode", [] { return new BarcodeChoiceDialog({}); }},
        {"new customer", [] { return new NewCustomerDialog; }},
        {"working hours", [] { return new WorkingHoursDialog; }},
        {"settlement", [] { return new SettlementDialog(0, {}, {}, QString(), QString(), QStringLiteral("(F12) ذخیره"), {}); }},
        {"print settings", [] { return new PrintSettingsDialog; }},
        {"toast", [] { return new Toast; }},
    };
    for (const auto& [name, make] : windows) {
        // The unique_ptr deletes each window at the end of its pass, and also when QVERIFY2 fails
        // and returns from the slot early.
        std::unique_ptr<QWidget> w(make());
        // On failure the message names the entry and quotes the title it had, for example `toast:
        // "..."`.
        QVERIFY2(persianTitle(w->windowTitle()), qPrintable(QStringLiteral("%1: \"%2\"").arg(QLatin1String(name), w->windowTitle())));
    }
}

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TestWindowTitles)
#include "test_window_titles.moc"
