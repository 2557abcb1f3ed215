#pragma once
// Goods, units and customers for tests, written into a store the way the downloads leave them.
#include <QSqlDatabase>
#include <QString>

namespace tolka::test {

struct NewGoods {
    qint64 id;
    QString code;
    QString name;
    qint64 salePrice;
    QString barcode = QString();
    double barcodePerc = 0;
    qint64 boxCount = 0;
    qint64 group = 0;
    qint64 partUnit = 0;
    qint64 totalUnit = 0;
    qint64 withoutTax = 0;
    double remain = 40.5;
};

void AddGoods(const QSqlDatabase& db, const NewGoods& g);
// A unit (type 2) or a goods group (type 8).
void AddGoodsDetail(const QSqlDatabase& db, qint64 id, const QString& name, qint64 typ = 2);

struct NewCustomer {
    qint64 id;
    QString name;
    QString mobile = QString();
    QString address = QString();
    QString fullCode = QString();
    qint64 accGrp = 0;
};
void AddCustomer(const QSqlDatabase& db, const NewCustomer& c);

}  // namespace tolka::test
