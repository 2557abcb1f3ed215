// The customer box's list: IDs first, names a block at a time, all names once searched.
#include "desk/CustomerListModel.h"
#include "store/Database.h"
#include "support/TempDb.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tolka;
using desk::CustomerListModel;

namespace {

class CustomerListTest : public ::testing::Test {
protected:
    tolka::test::TempDb tmp;
    QSqlDatabase db = Db();
    // Three blocks and a bit; IDs with gaps (only odd ones), a few names in Latin letters.
    static constexpr int kCount = 2 * CustomerListModel::kBlock + 100;

    void SetUp() override {
        WriteTransaction tx;
        QSqlQuery ins = Prepare(tx.db(), QStringLiteral("insert into Customers(ID,DTD_Name) values(:i,:n)"));
        for (int r = 0; r < kCount; ++r) {
            ins.bindValue(QStringLiteral(":i"), 2 * r + 1);
            ins.bindValue(QStringLiteral(":n"), r % 100 == 7 ? QStringLiteral("Sara %1").arg(r) : QStringLiteral("مشتری %1").arg(r));
            ExecPrepared(ins);
        }
        tx.commit();
    }
};

TEST_F(CustomerListTest, RowsByIdAndNamesReadOnlyWhereShown) {
    CustomerListModel m;
    m.reload(db);
    ASSERT_EQ(m.rowCount(), kCount);
    EXPECT_EQ(m.columnCount(), 2);
    struct Case {
        qint64 id;
        int row;
    } cases[] = {{1, 0}, {3, 1}, {2 * (kCount - 1) + 1, kCount - 1}, {2, -1}, {0, -1}, {-1, -1}, {99999, -1}};
    for (const Case& c : cases) EXPECT_EQ(m.rowOf(c.id), c.row) << c.id;
    EXPECT_EQ(m.namesRead(), 0);  // found without reading the list
    // The last row's name reads the last block only.
    const int last = kCount - 1;
    EXPECT_EQ(m.data(m.index(last, 1)).toString(), QStringLiteral("مشتری %1").arg(last));
    EXPECT_EQ(m.data(m.index(last, 0)).toLongLong(), 2 * last + 1);
    EXPECT_EQ(m.namesRead(), kCount - 2 * CustomerListModel::kBlock);
    EXPECT_EQ(m.nameAt(CustomerListModel::kBlock), QStringLiteral("مشتری %1").arg(CustomerListModel::kBlock));
    EXPECT_EQ(m.namesRead(), kCount - CustomerListModel::kBlock);
    for (const Case& c : cases) {
        if (c.row >= 0) {
            EXPECT_EQ(m.keyAt(c.row), c.id);
        }
    }
    EXPECT_EQ(m.keyAt(kCount), -1);
    EXPECT_FALSE(m.data(m.index(0, 1), Qt::DecorationRole).isValid());
}

// Type-to-search: from the row after the current one, wrapping, Latin letters in any case; the
// names are then read once, whatever was read before, and stay in step with the rows.
TEST_F(CustomerListTest, SearchWrapsFromTheStartRowOverEveryName) {
    CustomerListModel m;
    m.reload(db);
    m.nameAt(CustomerListModel::kBlock + 3);  // one block read before the search
    const auto hits = m.match(m.index(300, 1), Qt::DisplayRole, QStringLiteral("sara"), 1,
                              Qt::MatchStartsWith | Qt::MatchWrap);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].row(), 307);
    EXPECT_EQ(m.namesRead(), kCount);
    const auto wrapped = m.match(m.index(kCount - 4, 1), Qt::DisplayRole, QStringLiteral("SARA"), 2,
                                 Qt::MatchStartsWith | Qt::MatchWrap);
    ASSERT_EQ(wrapped.size(), 2);
    EXPECT_EQ(wrapped[0].row(), 7);
    EXPECT_EQ(wrapped[1].row(), 107);
    EXPECT_TRUE(m.match(m.index(kCount - 4, 1), Qt::DisplayRole, QStringLiteral("Sara"), 1, Qt::MatchStartsWith).isEmpty());
    const auto all = m.match(m.index(0, 1), Qt::DisplayRole, QStringLiteral("مشتری 1"), -1, Qt::MatchStartsWith);
    for (const QModelIndex& i : all) EXPECT_TRUE(m.nameAt(i.row()).startsWith(QStringLiteral("مشتری 1")));
    EXPECT_EQ(m.match(m.index(0, 1), Qt::DisplayRole, QStringLiteral("مشتری 12"), 1, Qt::MatchFixedString).value(0).row(), 12);
}

// The box's type-to-search takes a name typed with Arabic letters, other digits or a ZWNJ for the
// stored Persian spelling, and the reverse; the rows show the names as stored.
TEST_F(CustomerListTest, TypeToSearchFoldsLettersDigitsAndBlanks) {
    const QString kazem = QString::fromUtf16(u"\u0643\u0627\u0638\u0645 \u0632\u0627\u062F\u0647");  // كاظم زاده
    Exec(db, QStringLiteral("update Customers set DTD_Name=:n where ID=11"), {{"n", kazem}});  // row 5
    CustomerListModel m;
    m.reload(db);
    const struct {
        const char* what;
        const char16_t* text;
        Qt::MatchFlags flags;
        int row;
    } cases[] = {
        {"Arabic yeh, whole name", u"\u0645\u0634\u062A\u0631\u064A 12", Qt::MatchFixedString, 12},
        {"Persian digits, no space", u"\u0645\u0634\u062A\u0631\u06CC\u06F1\u06F2", Qt::MatchStartsWith | Qt::MatchWrap, 12},
        {"Arabic-Indic digits, ZWNJ", u"\u0645\u0634\u062A\u0631\u06CC\u200C\u0663\u0660\u0660", Qt::MatchFixedString, 300},
        {"Persian kaf finds Arabic kaf", u"\u06A9\u0627\u0638", Qt::MatchStartsWith | Qt::MatchWrap, 5},
        {"ZWNJ for the space", u"\u06A9\u0627\u0638\u0645\u200C\u0632\u0627\u062F\u0647", Qt::MatchFixedString, 5},
    };
    for (const auto& c : cases) {
        const auto hits = m.match(m.index(0, 1), Qt::DisplayRole, QString::fromUtf16(c.text), 1, c.flags);
        ASSERT_EQ(hits.size(), 1) << c.what;
        EXPECT_EQ(hits[0].row(), c.row) << c.what;
    }
    EXPECT_EQ(m.data(m.index(5, 1)).toString(), kazem);
}

// Customers removed by a download before the list is read again: no row shows a customer that
// is not there, the rows past the new end are empty, and a reload gives the exact list.
TEST_F(CustomerListTest, RowsGoneSinceTheReadStayEmptyUntilReload) {
    CustomerListModel m;
    m.reload(db);
    Exec(db, QStringLiteral("delete from Customers where ID in (3, 7)"));
    EXPECT_EQ(m.rowCount(), kCount);
    EXPECT_EQ(m.nameAt(kCount - 1), QString());
    EXPECT_EQ(m.keyAt(kCount - 2), -1);
    EXPECT_EQ(m.rowOf(3), -1);
    for (int row = 0; row < 6; ++row) EXPECT_NE(m.keyAt(row), 3);
    m.reload(db);
    EXPECT_EQ(m.rowCount(), kCount - 2);
    EXPECT_EQ(m.nameAt(1), QStringLiteral("مشتری 2"));
    EXPECT_EQ(m.keyAt(1), 5);
    EXPECT_EQ(m.rowOf(9), 2);
}

}  // namespace
