// The working-lines grid's model tells the grid what changed: the merged line's row, the new
// line's row, the deleted line's row; a new invoice resets the list. Its rows always read as a
// freshly read list does.
#include "DeskFixture.h"
#include "desk/WorkingLines.h"
#include "desk/WorkingLinesModel.h"

#include <functional>

using namespace tolka;
using namespace tolka::desk;
using namespace tolka::desk::test;

namespace {

// Customer passed to every add.
constexpr qint64 kCustomer = 5;
// Goods 1 to 30 cost 1000 plus their number and have the codes G1 to G30.
constexpr int kGoods = 30;

// Tally of the signals that one refresh sends to the grid.
struct Told {
    int resets = 0, inserted = 0, removed = 0, changed = 0;
    QList<int> rows;  // the rows named by inserts, removals and changes
};

class WorkingLinesModelTest : public DeskFixture {
protected:
    TaxState tax{true, 0};

    void SetUp() override {
        DeskFixture::SetUp();
        for (int g = 1; g <= kGoods; ++g)
            addGoods({g, QStringLiteral("G%1").arg(g), QStringLiteral("کالا %1").arg(g), 1000 + g, QString::number(100 + g)});
    }

    void add(int goods, double count = 1) { ASSERT_NE(AddSelectedStuff(ctx, tax, kCustomer, pick(goods, count)), AddOutcome::NoGoods); }

    // Connects counters to the model's reset, insert, remove and change signals, runs the change,
    // then refreshes the model, so only what that refresh reports is counted. The connections use
    // a local QObject as their context. They are dropped when it is destroyed on return, so the
    // lambdas never reach t after it is gone.
    static Told watch(WorkingLinesModel& m, const std::function<void()>& change) {
        Told t;
        QObject guard;
        QObject::connect(&m, &QAbstractItemModel::modelReset, &guard, [&] { ++t.resets; });
        QObject::connect(&m, &QAbstractItemModel::rowsInserted, &guard, [&](const QModelIndex&, int first, int last) {
            t.inserted += last - first + 1;
            t.rows << first;
        });
        QObject::connect(&m, &QAbstractItemModel::rowsRemoved, &guard, [&](const QModelIndex&, int first, int last) {
            t.removed += last - first + 1;
            t.rows << first;
        });
        QObject::connect(&m, &QAbstractItemModel::dataChanged, &guard, [&](const QModelIndex& a, const QModelIndex& b) {
            t.changed += b.row() - a.row() + 1;
            t.rows << a.row();
        });
        change();
        m.refresh();
        return t;
    }

    // Every cell as a model read afresh from the store shows it.
    void expectSameAsFresh(const WorkingLinesModel& m) {
        // A second model over the same store and terminal. Every cell must match it, so the
        // step-by-step updates cannot leave a stale cell behind.
        WorkingLinesModel fresh(ctx.db, ctx.tempId);
        fresh.refresh();
        ASSERT_EQ(m.rowCount(), fresh.rowCount());
        ASSERT_EQ(m.columnCount(), fresh.columnCount());
        for (int r = 0; r < m.rowCount(); ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                EXPECT_EQ(m.data(m.index(r, c)), fresh.data(fresh.index(r, c))) << r << "," << c;
    }
};

// Each case starts from 20 lines, goods 1 to 20 at one unit each. A scan of goods 5 merges into
// row 4 and reports one changed row. Goods 30 is new and is inserted as row 20. Ctrl+Del on a line
// of exactly one unit deletes it, so row 2 is removed. Deleting every line of this terminal resets
// the model instead of removing twenty rows.
TEST_F(WorkingLinesModelTest, TellsTheGridOnlyTheRowsThatChanged) {
    struct Case {
        const char* what;
        std::function<void()> change;
        Told expected;
    };
    const Case cases[] = {
        {"a scan merging into the fifth line", [this] { add(5, 2); }, {0, 0, 0, 1, {4}}},
        {"a scan of new goods", [this] { add(kGoods); }, {0, 1, 0, 0, {20}}},
        {"one unit less of the third line",
         [this] {
             OneUnitLess(ctx, tax, ReadLines(ctx).at(2).ID);
         },
         {0, 0, 1, 0, {2}}},
        {"a line deleted in the middle",
         [this] { DeleteLine(ctx, ReadLines(ctx).at(10).ID); }, {0, 0, 1, 0, {10}}},
        {"nothing changed", [] {}, {0, 0, 0, 0, {}}},
        {"a new invoice",
         [this] {
             Exec(ctx.db, QStringLiteral("delete from StuffListTemp where tempId=:t"), {{"t", ctx.tempId}});
         },
         {1, 0, 0, 0, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the lines of every terminal so that each case starts alike.
        Exec(ctx.db, QStringLiteral("delete from StuffListTemp"));
        for (int g = 1; g <= 20; ++g) add(g);
        WorkingLinesModel m(ctx.db, ctx.tempId);
        m.refresh();
        ASSERT_EQ(m.rowCount(), 20);
        const Told t = watch(m, [&] { c.change(); });
        EXPECT_EQ(t.resets, c.expected.resets);
        EXPECT_EQ(t.inserted, c.expected.inserted);
        EXPECT_EQ(t.removed, c.expected.removed);
        EXPECT_EQ(t.changed, c.expected.changed);
        EXPECT_EQ(t.rows, c.expected.rows);
        expectSameAsFresh(m);
    }
}

// An empty model still knows its columns by name. lineIdAt returns 0 for a row that does not
// exist, and the headers carry display titles rather than field names.
TEST_F(WorkingLinesModelTest, KeepsTheFieldsAndTheLineIdsOfTheList) {
    WorkingLinesModel m(ctx.db, ctx.tempId);
    m.refresh();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_GE(m.columnOf(QStringLiteral("FinalCount")), 0);  // named before any line
    add(3);
    add(7);
    m.refresh();
    const QList<WorkingLine> lines = ReadLines(ctx);
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.lineIdAt(0), lines.at(0).ID);
    EXPECT_EQ(m.lineIdAt(1), lines.at(1).ID);
    EXPECT_EQ(m.lineIdAt(2), 0);
    // Row 1 is the second line added, goods 7.
    EXPECT_EQ(m.fieldAt(1, QStringLiteral("StuffCode")).toString(), QStringLiteral("G7"));
    EXPECT_EQ(m.record().fieldName(m.columnOf(QStringLiteral("StuffName"))), QStringLiteral("StuffName"));
    EXPECT_EQ(m.headerData(m.columnOf(QStringLiteral("StuffName")), Qt::Horizontal).toString(), QStringLiteral("نام کالا"));
}

}  // namespace
