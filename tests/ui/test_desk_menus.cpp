// Every item of the desk's operations menu reaches what it names: a window with its title, or
// the templates the designer opens. An item wired to nothing fails here.
#include "app/ui/DeskWiring.h"
#include "desk/ui/DeskWindow.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "support/FindWidget.h"
#include "support/ShopData.h"
#include "support/TempDb.h"
#include "support/WhenModal.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QtTest>

using namespace tolka;

namespace {

// Returns the first action whose text matches exactly, or nullptr when none does, so a caller's
// QVERIFY can report the missing item by name.
QAction* item(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// The menu as a cashier opens it: filled when it shows.
void openAndClose(QMenu* menu) {
    // QTRY_VERIFY polls until the menu is on screen, so the items it fills on showing exist before
    // item() searches them. Hiding it afterwards leaves the menu closed before its action is
    // triggered.
    menu->popup(QPoint(0, 0));
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

}  // namespace

class DeskMenusTest : public QObject {
    Q_OBJECT
private slots:
    void everyOperationsItemOpensItsWindow();
};

// The settings, the customer row, the config value and both report templates are all put in place
// before the hooks are installed and before the desk window is built.
void DeskMenusTest::everyOperationsItemOpensItsWindow() {
    test::TempDb db;
    test::RecordingSink sink;
    SettingsValues s;
    s.DeviceGUID = QStringLiteral("DESK-MENUS");
    s.UserId = 3;
    s.FundId = 4;
    s.StoreId = QStringLiteral("1");
    Settings().replace(s);
    test::AddCustomer(Db(), {1, QStringLiteral("مشتری عمومی"), QString(), QString(), QStringLiteral("C1"), 1});
    WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("1"));
    QDir().mkpath(db.dir() + QStringLiteral("Reports"));
    // Each copy is checked, so a missing source template stops the test here instead of at the
    // later design-menu lookup.
    for (const char* t : {"FactorFish.tfr", "Kitchen.tfr"})
        QVERIFY(QFile::copy(QStringLiteral(TOLKA_REPORTS_SRC "/") + QLatin1String(t), db.dir() + QStringLiteral("Reports/") + QLatin1String(t)));
    InstallDeskHooks();

    DeskWindow desk;
    desk.resize(1366, 768);
    desk.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk));
    auto* ops = W<QMenu>(&desk, "operationsMenu");

    struct Case {
        QString item;
        QString title;
    };
    // Each case pairs the menu item's text with the window title it must produce. Only the first
    // case expects a title that differs from its item's text.
    const Case cases[] = {
        {QStringLiteral("جستجوی فاکتور"), QStringLiteral("فاکتورهای اخیر")},
        {QStringLiteral("تنظیم پایان ساعت کاری"), QStringLiteral("تنظیم پایان ساعت کاری")},
        {QStringLiteral("تنظیمات چاپ"), QStringLiteral("تنظیمات چاپ")},
    };
    // The menu is reopened on every pass, so each lookup sees the items as filled at the moment
    // the menu shows.
    for (const Case& c : cases) {
        openAndClose(ops);
        QAction* a = item(ops, c.item);
        QVERIFY2(a, qPrintable(c.item));
        QString seen;
        // The handler is registered before trigger(). It records the title, then rejects a QDialog
        // or closes any other window, which frees the next pass. QTRY_COMPARE polls, so the title
        // can arrive after trigger() returns.
        test::whenModal([&seen](QWidget* w) {
            seen = w->windowTitle();
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            else w->close();
        });
        a->trigger();
        QTRY_COMPARE(seen, c.title);
    }

    // No routing row yet: the designer still offers the supplied templates and opens them.
    openAndClose(ops);
    auto* design = W<QMenu>(&desk, "designMenu");
    QAction* receipt = item(design, QStringLiteral("FactorFish"));
    QVERIFY(receipt);
    QVERIFY(item(design, QStringLiteral("Kitchen")));
    receipt->trigger();
    QWidget* designer = nullptr;
    // The lambda looks for a visible top-level window titled with the designer's prefix and the
    // template name. QTRY_VERIFY re-runs the assignment until that window appears, which leaves
    // designer set for the close below.
    QTRY_VERIFY((designer = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("طراحی - FactorFish")) return w;
        return static_cast<QWidget*>(nullptr);
    }()) != nullptr);
    designer->close();
}

QTEST_MAIN(DeskMenusTest)
#include "test_desk_menus.moc"
