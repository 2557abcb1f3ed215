// A grid's columns as the user arranged them survive closing the window.
#include "common/ui/GridLayout.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace tolka;

namespace {

// field is the name stored under FieldNameRole, title the header text, width the designed width.
struct Column {
    const char* field;
    QString title;
    int width;
};

// A window like the goods list: four designed columns, one with an empty title.
const Column kColumns[] = {
    {"GoodsCode", QStringLiteral("کد کالا"), 80},
    {"GoodsName", QStringLiteral("  نام کالا "), 200},
    {"Price", QStringLiteral("قیمت"), 110},
    {"Stock", QString(), 70},
};

// By default the window is named GoodsFrm and the grid GridGoods, so the grid's section is
// GoodsFrm_GridGoods. The model has 3 rows and the 4 columns of kColumns.
struct GridWindow {
    QWidget window;
    QTableView* grid = nullptr;
    QStandardItemModel model{3, 4};

    explicit GridWindow(const QString& windowName = QStringLiteral("GoodsFrm")) {
        window.setObjectName(windowName);
        grid = new QTableView(&window);
        grid->setObjectName(QStringLiteral("GridGoods"));
        (new QVBoxLayout(&window))->addWidget(grid);
        for (int c = 0; c < 4; ++c) {
            model.setHeaderData(c, Qt::Horizontal, kColumns[c].title, Qt::DisplayRole);
            model.setHeaderData(c, Qt::Horizontal, QString::fromLatin1(kColumns[c].field), FieldNameRole);
        }
        grid->setModel(&model);
        // Widths are set after setModel, because the header has sections only once a model is set.
        for (int c = 0; c < 4; ++c) grid->setColumnWidth(c, kColumns[c].width);
    }
    QHeaderView* header() const { return grid->horizontalHeader(); }
    // Maps each visual position to its logical column and then to that column's field, which gives
    // the order the user sees.
    QStringList visualFields() const {
        QStringList out;
        for (int v = 0; v < 4; ++v) out << QString::fromLatin1(kColumns[header()->logicalIndex(v)].field);
        return out;
    }
};

}  // namespace

class TestGridLayout : public QObject {
    Q_OBJECT
private slots:
    // Each test writes to its own numbered file (grid1.ini, grid2.ini, …) in one temporary
    // directory, so no test reads another's layout.
    void init() { QVERIFY(m_dir.isValid()); m_ini = m_dir.filePath(QStringLiteral("grid%1.ini").arg(++m_n)); }

    void sectionName();
    void firstShowKeepsDesignAndSaveWritesEveryColumn();
    void movedAndNarrowedColumnsComeBack();
    void toggleHidesAtOnceAndSurvivesReload();
    void sectionWithOtherColumnCountIsIgnored();
    void columnMenuListsColumnsInVisualOrder();
    void columnMenuNeedsAGridInAWindow();

private:
    QTemporaryDir m_dir;
    QString m_ini;
    int m_n = 0;
};

void TestGridLayout::sectionName() {
    GridWindow named;
    QCOMPARE(GridSectionName(named.grid), QStringLiteral("GoodsFrm_GridGoods"));
    // With an empty window name, the section is the grid's name alone.
    GridWindow unnamed{QString()};
    QCOMPARE(GridSectionName(unnamed.grid), QStringLiteral("GridGoods"));
}

void TestGridLayout::firstShowKeepsDesignAndSaveWritesEveryColumn() {
    GridWindow w;
    w.grid->setColumnHidden(3, true);
    // With no file, loading changes nothing: design order, the 200 width and the hidden column all
    // stay.
    LoadGridLayout(w.grid, m_ini);  // no file yet
    QCOMPARE(w.visualFields(), QStringList({"GoodsCode", "GoodsName", "Price", "Stock"}));
    QCOMPARE(w.grid->columnWidth(1), 200);
    QVERIFY(w.grid->isColumnHidden(3));

    {
        QSettings ini(m_ini, QSettings::IniFormat);
        ini.setValue(QStringLiteral("GoodsFrm_GridGoods/Visible_Price"), 1);  // written earlier by the menu
    }
    SaveGridLayout(w.grid, m_ini);

    QSettings ini(m_ini, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("GoodsFrm_GridGoods"));
    QCOMPARE(ini.value("ColumnCount").toInt(), 4);
    QCOMPARE(ini.value("Visible_Price").toInt(), 1);  // other keys stay
    // One ColumnCount, four keys for each of the four columns, and the earlier Visible_Price make
    // 18 keys.
    QCOMPARE(ini.childKeys().size(), 1 + 4 * 4 + 1);
    for (int i = 0; i < 4; ++i) {
        const QString key = QStringLiteral("Col_%1_").arg(i);
        QCOMPARE(ini.value(key + "Field").toString(), QString::fromLatin1(kColumns[i].field));
        QCOMPARE(ini.value(key + "Index").toInt(), i);
        QCOMPARE(ini.value(key + "Width").toInt(), kColumns[i].width);  // a hidden one keeps its width
        QCOMPARE(ini.value(key + "Visible").toInt(), i == 3 ? 0 : 1);
    }
}

void TestGridLayout::movedAndNarrowedColumnsComeBack() {
    {
        GridWindow w;
        // moveSection takes visual indices, so logical column 2 is first located in visual order.
        // The scope destroys this window before a fresh one loads.
        w.header()->moveSection(w.header()->visualIndex(2), 0);  // price first
        w.grid->setColumnWidth(1, 140);
        SaveGridLayout(w.grid, m_ini);
    }
    GridWindow fresh;
    QCOMPARE(fresh.visualFields(), QStringList({"GoodsCode", "GoodsName", "Price", "Stock"}));
    LoadGridLayout(fresh.grid, m_ini);
    QCOMPARE(fresh.visualFields(), QStringList({"Price", "GoodsCode", "GoodsName", "Stock"}));
    // Widths are per logical column: column 1 comes back at 140, while column 0 keeps its designed
    // 80.
    QCOMPARE(fresh.grid->columnWidth(1), 140);
    QCOMPARE(fresh.grid->columnWidth(0), 80);
}

void TestGridLayout::toggleHidesAtOnceAndSurvivesReload() {
    {
        GridWindow w;
        // The toggle writes Visible_GoodsName straight away, before any SaveGridLayout call.
        ToggleGridColumn(w.grid, 1, m_ini);
        QVERIFY(w.grid->isColumnHidden(1));
        QSettings ini(m_ini, QSettings::IniFormat);
        QCOMPARE(ini.value("GoodsFrm_GridGoods/Visible_GoodsName").toInt(), 0);
        SaveGridLayout(w.grid, m_ini);
    }
    GridWindow fresh;
    LoadGridLayout(fresh.grid, m_ini);
    QVERIFY(fresh.grid->isColumnHidden(1));

    // Shown again through the menu: back at its width, remembered as visible.
    ToggleGridColumn(fresh.grid, 1, m_ini);
    QVERIFY(!fresh.grid->isColumnHidden(1));
    QCOMPARE(fresh.grid->columnWidth(1), 200);
    QSettings ini(m_ini, QSettings::IniFormat);
    QCOMPARE(ini.value("GoodsFrm_GridGoods/Visible_GoodsName").toInt(), 1);
}

void TestGridLayout::sectionWithOtherColumnCountIsIgnored() {
    {
        GridWindow w;
        w.header()->moveSection(3, 0);
        w.grid->setColumnWidth(0, 30);
        w.grid->setColumnHidden(2, true);
        SaveGridLayout(w.grid, m_ini);
        QSettings ini(m_ini, QSettings::IniFormat);
        // A ColumnCount of 5 does not match the grid's 4 columns, so the whole section is skipped:
        // the move, the 30 width and the hidden column are all ignored.
        ini.setValue("GoodsFrm_GridGoods/ColumnCount", 5);  // saved when the grid had another column
    }
    GridWindow fresh;
    LoadGridLayout(fresh.grid, m_ini);
    QCOMPARE(fresh.visualFields(), QStringList({"GoodsCode", "GoodsName", "Price", "Stock"}));
    QCOMPARE(fresh.grid->columnWidth(0), 80);
    QVERIFY(!fresh.grid->isColumnHidden(2));
}

void TestGridLayout::columnMenuListsColumnsInVisualOrder() {
    GridWindow w;
    // Stock goes first visually, but it is left out of the menu because its title is empty. That
    // leaves code, name and price, with price unchecked because it is hidden.
    w.header()->moveSection(w.header()->visualIndex(3), 0);
    w.grid->setColumnHidden(2, true);
    std::unique_ptr<QMenu> menu(BuildColumnMenu(w.grid, m_ini));
    QVERIFY(menu);

    QStringList texts;
    QList<bool> checked;
    for (QAction* a : menu->actions()) {
        QVERIFY(a->isCheckable());
        texts << a->text();
        checked << a->isChecked();
    }
    // The column without a title (its field name only) is not offered; titles are trimmed.
    QCOMPARE(texts, QStringList({QStringLiteral("کد کالا"), QStringLiteral("نام کالا"), QStringLiteral("قیمت")}));
    QCOMPARE(checked, QList<bool>({true, true, false}));

    // Actions follow the menu's own order: index 2 is price and index 0 is the code column.
    menu->actions().at(2)->trigger();  // the hidden price column
    QVERIFY(!w.grid->isColumnHidden(2));
    menu->actions().at(0)->trigger();
    QVERIFY(w.grid->isColumnHidden(0));
}

// A null grid, a grid with no columns and a grid with no parent window all give no menu. The ini
// file never being created shows that none of these calls wrote settings.
void TestGridLayout::columnMenuNeedsAGridInAWindow() {
    QVERIFY(!BuildColumnMenu(nullptr, m_ini));
    GridWindow noColumns;
    QStandardItemModel empty;
    noColumns.grid->setModel(&empty);
    QVERIFY(!BuildColumnMenu(noColumns.grid, m_ini));
    QTableView alone;
    QStandardItemModel model(1, 2);
    alone.setModel(&model);
    QVERIFY(!BuildColumnMenu(&alone, m_ini));
    ShowColumnMenu(nullptr, nullptr, m_ini);  // must simply return
    ShowColumnMenu(&alone, &alone, m_ini);
    QVERIFY(!QFileInfo::exists(m_ini));
}

QTEST_MAIN(TestGridLayout)
#include "test_gridlayout.moc"
