#pragma once
// Stores the benchmarks build: a fresh copy of the supplied Tolka.db made this thread's store.
#include "sales/DeskSale.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace bench {

// Copies the supplied store to `folder`/Tolka.db and points the store layer at it.
inline QString FreshStore(const QString& folder) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("Tolka.db"));
    QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    tolka::CloseThreadConnection();
    tolka::SetDatabasePath(path);
    return path;
}

// `lines` goods (IDs 1..lines, price 1000) and a desk invoice of two of each (tempId "bench").
inline void AddDeskSaleLines(int lines) {
    tolka::WriteTransaction tx;
    for (int i = 1; i <= lines; ++i) {
        tolka::Exec(tx.db(), QStringLiteral("insert into Stuff(ID, STF_Name, STF_SalePrice, STF_Remain) values (:i, 'x', 1000, 1000)"),
                    {{"i", i}});
        tolka::Exec(tx.db(), QStringLiteral("insert into StuffListTemp(StuffID, StuffCount, StuffPrice, TaxPrice, tempId, "
                                            "StuffUnit, DateCreated, TimeCreated) values (:i, 2, 1000, 90, 'bench', 'عدد', "
                                            "'1403/05/10', '10:00:00')"),
                    {{"i", i}});
    }
    tx.commit();
}

// The desk of the save benchmarks and the invoice it settles all in cash.
inline tolka::sales::DeskIdentity BenchDesk() {
    tolka::sales::DeskIdentity id;
    id.deviceGuid = QStringLiteral("bench");
    id.storeId = QStringLiteral("1");
    return id;
}
inline tolka::sales::DeskSaleInput BenchCashSale() {
    tolka::sales::DeskSaleInput in;
    in.payable = 41800;
    in.cashPrice = 41800;
    return in;
}

}  // namespace bench
