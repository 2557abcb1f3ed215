#pragma once
// A real temporary store with a few goods and customers, and the desk's context on it.
#include "desk/DeskTypes.h"
#include "desk/Goods.h"
#include "sales/Settlement.h"
#include "store/Database.h"
#include "store/SettingsCache.h"
#include "store/SqlValues.h"
#include "support/ShopData.h"
#include "support/TempDb.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace tolka::desk::test {

using tolka::test::NewGoods;

class DeskFixture : public ::testing::Test {
protected:
    tolka::test::TempDb tmp;
    tolka::test::RecordingSink sink;
    DeskContext ctx;

    void SetUp() override {
        ctx.db = Db();
        ctx.tempId = QStringLiteral("TERMINAL-A");
        ctx.userId = 7;
        ctx.taxPercent = 9;
        ctx.today = [] { return QStringLiteral("1403/01/15"); };
        ctx.now = [] { return QStringLiteral("10:20:30"); };
    }

    // The settings a desk session reads: this terminal, its user and a 9 % tax.
    void useDeskSettings(const QString& storeId = QString(), const QString& currency = QString()) {
        SettingsValues s;
        s.DeviceGUID = ctx.tempId;
        s.UserId = ctx.userId;
        s.TaxPercent = 9;
        s.StoreId = storeId;
        s.CurrencyName = currency;
        Settings().replace(s);
    }

    // A settlement that pays the whole payable in cash.
    static sales::SettlementState allCash(qint64 payable) {
        sales::SettlementState s;
        s.PosNaghdPrice = payable;
        return s;
    }

    void addGoods(const NewGoods& g) { tolka::test::AddGoods(ctx.db, g); }
    void addUnit(qint64 id, const QString& name, qint64 typ = 2) { tolka::test::AddGoodsDetail(ctx.db, id, name, typ); }
    void addCustomer(qint64 id, const QString& name, const QString& mobile, const QString& addr = QString()) {
        tolka::test::AddCustomer(ctx.db, {id, name, mobile, addr});
    }

    // The entry panel after a desk pick of the goods.
    SelectedStuff pick(qint64 goodsId, double count = 1, int boxes = 0) {
        auto row = SaleGoodsById(ctx.db, goodsId);
        EXPECT_TRUE(row.has_value());
        SelectedStuff s = SelectedFromGoods(ctx.db, *row, PickSource::DeskList, count);
        s.boxes = boxes;
        return s;
    }

    qint64 scalar(const QString& sql) { return OneValue(ctx.db, sql).toLongLong(); }
};

}  // namespace tolka::desk::test
