#pragma once
// What the tests of web drafts and held invoices share: reading and writing the temporary
// store, and a web draft as the service's page sends it.
#include "store/Database.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>

namespace tolka::test {

inline QVariant one(const QString& sql) {
    QSqlQuery q = Exec(Db(), sql);
    return q.next() ? q.value(0) : QVariant();
}

inline void run(const QString& sql) {
    WriteTransaction tx;
    Exec(tx.db(), sql);
    tx.commit();
}

inline QJsonObject draftItem(const QString& id, const QString& qty, const QString& price, const QString& dis,
                             const QString& tax) {
    return {{"id", id}, {"name", "x"}, {"qty", qty}, {"price", price}, {"dis", dis}, {"tax", tax},
            {"note", "یادداشت"}, {"catId", "1"}, {"catName", "گرم"}};
}

inline QJsonObject webDraft(const QJsonArray& items, qint64 factorId = 0) {
    return {{"factorId", factorId}, {"discount", "0"}, {"description", "سفارش وب"}, {"addr", "خیابان یک"},
            {"bill", "12"}, {"table", "3"}, {"custcount", "2"}, {"sendtyp", "2"}, {"namefamily", "علی"},
            {"liqPos", 0}, {"liqCash", 0}, {"liqWallet", 0},
            {"customer", QJsonObject{{"id", 5}, {"fullcode", "103010005"}, {"ldr", "103"}, {"dpt", "01"},
                                     {"dtd", "0005"}, {"name", "مشتری پنج"}, {"grp", "1"}, {"mobile", "09120000005"},
                                     {"bale", ""}, {"wallet", "0"}}},
            {"items", items}};
}

}  // namespace tolka::test
