// Every window of the desk and its dialogs says what it is in Persian in its title bar (an empty
// title shows the program's file name there).
#include "common/ui/ToastFrm.h"
#include "desk/ui/MainFrm.h"
#include "desk/ui/StuffListEditFrm.h"
#include "desk/ui/TempNameFrm.h"
#include "desk/WorkingLines.h"
#include "dialogs/ui/NewCustFrm.h"
#include "dialogs/ui/SearchCusFrm.h"
#include "dialogs/ui/SearchFactorFrm.h"
#include "dialogs/ui/SearchStuffFrm.h"
#include "dialogs/ui/SelectBarcodeFrm.h"
#include "dialogs/ui/TimeWorkFrm.h"
#include "printing/ui/PrintSettFrm.h"
#include "sales/ui/PosFrm.h"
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
    bool persian = false;
    for (const QChar c : t) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return false;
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
    tolka::test::TempDb tmp;
    tolka::test::RecordingSink sink;
    SettingsValues s;
    s.DeviceGUID = QStringLiteral("DESK-1");
    Settings().replace(s);
    const QSqlDatabase db = Db();
    desk::DeskContext ctx;
    ctx.db = db;
    ctx.tempId = s.DeviceGUID;
    desk::WorkingLine line;
    line.StuffName = QStringLiteral("چای");
    QPushButton quick;
    quick.setObjectName(QStringLiteral("Button1"));

    const QList<std::pair<const char*, std::function<QWidget*()>>> windows = {
        {"desk", [] { return new TMainFrm; }},
        {"line dialog", [&] { return new TStuffListEditFrm(ctx, desk::TaxState{}, line); }},
        {"quick text", [&] { return new TTempNameFrm(db, &quick); }},
        {"goods search", [&] { return new TSearchStuffFrm(db); }},
        {"customer search", [&] { return new TSearchCusFrm(db); }},
        {"recent factors", [] { return new TSearchFactorFrm(0); }},
        {"card totals", [] { return new TPosReportFrm({}); }},
        {"shared barcode", [] { return new TSelectBarcodeFrm({}); }},
        {"new customer", [] { return new TNewCustFrm; }},
        {"working hours", [] { return new TTimeWorkFrm; }},
        {"settlement", [] { return new TPosFrm(0, {}, {}, QString(), QString(), QStringLiteral("(F12) ذخیره"), {}); }},
        {"print settings", [] { return new TPrintSettFrm; }},
        {"toast", [] { return new TToastFrm; }},
    };
    for (const auto& [name, make] : windows) {
        std::unique_ptr<QWidget> w(make());
        QVERIFY2(persianTitle(w->windowTitle()), qPrintable(QStringLiteral("%1: \"%2\"").arg(QLatin1String(name), w->windowTitle())));
    }
}

QTEST_MAIN(TestWindowTitles)
#include "test_window_titles.moc"
