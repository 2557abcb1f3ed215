#include "cardreader/CardReader.h"

#include "common/ErrorLog.h"
#include "store/Database.h"
#include "sync/Answers.h"
#include "sync/Requests.h"

#include <QSqlQuery>
#include <thread>

namespace tolka::cardreader {

namespace {

qint64 IntOr0(const QVariant& v, bool* ok = nullptr) {
    bool good = false;
    const qint64 n = v.isNull() ? 0 : v.toLongLong(&good);
    if (ok) *ok = good && !v.isNull();
    return good ? n : 0;
}

bool AllowedScheme(const QString& address) {
    const qsizetype sep = address.indexOf(QStringLiteral("://"));
    if (sep < 0) return true;  // "192.168.1.20": plain http
    const QString scheme = address.left(sep).toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

QString FillPriceTemplate(const QString& text, qint64 price) {
    QString out = text;
    return out.replace(QStringLiteral("%price%"), QString::number(price), Qt::CaseSensitive);
}

std::optional<CardReaderRequest> BuildCardReaderRequest(const QSqlDatabase& db, qint64 posId, qint64 price) {
    if (price == 0 || posId == 0) return std::nullopt;
    QSqlQuery bank = Exec(db, QStringLiteral("select bankId from PosBank where ID=:ID"), {{"ID", posId}});
    if (!bank.next()) return std::nullopt;
    bool ok = false;
    const qint64 bankId = IntOr0(bank.value(0), &ok);
    if (!ok || bankId == 0) return std::nullopt;
    bank.finish();

    QSqlQuery addr = Exec(db, QStringLiteral("select posIp,posPort from PosBankNetAddr where posId=:posId order by ID LIMIT 1"),
                          {{"posId", posId}});
    if (!addr.next() || addr.value(0).isNull()) return std::nullopt;
    CardReaderRequest r;
    r.address = addr.value(0).toString().trimmed();
    if (r.address.isEmpty() || !AllowedScheme(r.address)) return std::nullopt;
    const qint64 port = IntOr0(addr.value(1));
    if (port != 0) r.address += QLatin1Char(':') + QString::number(port);
    addr.finish();

    QSqlQuery tpl = Exec(db, QStringLiteral("select pParams,pBody,pMethod,resJsonVal from posbank_params "
                                            "where bankId=:bankId order by ID LIMIT 1"),
                         {{"bankId", bankId}});
    if (!tpl.next()) return std::nullopt;
    r.query = FillPriceTemplate(tpl.value(0).toString(), price);
    r.body = FillPriceTemplate(tpl.value(1).toString(), price);
    r.isPost = IntOr0(tpl.value(2)) != 0;
    r.resJsonVal = tpl.value(3).toString();
    return r;
}

CardReaderOutcome SendPriceToPosDeviceNow(qint64 posId, qint64 price) {
    CardReaderOutcome out;
    std::optional<CardReaderRequest> r;
    try {
        r = BuildCardReaderRequest(Db(), posId, price);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("sendPriceToPosDevice> ") + e.text());
        return out;
    }
    if (!r) return out;
    out.sent = true;
    // No cookie: the card reader is not the online service.
    const RequestResult res = SendHttpRequest(r->isPost, r->address, r->query, r->isPost ? r->body : QString(), QString(),
                                              CurrentTransportTimeouts().waitMs);
    out.answered = res.IsSuccess;
    if (res.IsSuccess && !r->resJsonVal.isEmpty())
        if (AnswerPtr a = ParseAnswerBytes(res.body)) out.confirmation = a->text(r->resJsonVal.toUtf8().constData());
    if (!res.IsSuccess) WriteErrorLog(QStringLiteral("sendPriceToPosDevice> ") + res.ResText.left(200));
    return out;
}

void sendPriceToPosDevice(qint64 posId, qint64 price) {
    std::thread([posId, price] { SendPriceToPosDeviceNow(posId, price); }).detach();
}

}  // namespace tolka::cardreader
