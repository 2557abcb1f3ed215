/*
 * Uploads sales that wait for the service: Factor rows with updStatus 1 to 3 and fewer than
 * kMaxUploadTries tries. Each factor becomes a percent-encoded query plus a JSON body of its lines
 * and payments. It is posted, and the answer decides whether the row is marked uploaded (status
 * 4), deleted, or has its try count raised. StartFactorUpload runs RunFactorUpload on a background
 * thread. g_running allows one runner at a time, and g_again makes a call that arrives during a
 * run cause another pass. After each pass the backlog listener receives the pending and failed
 * counts. The remaining functions count, describe and reset the failed uploads.
 */
#include "sync/FactorUpload.h"

#include "common/ErrorLog.h"
#include "common/Jalali.h"
#include "common/Messages.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "sync/Answers.h"
#include "sync/Background.h"
#include "sync/Requests.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <charconv>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <thread>

namespace tolka {

namespace {

// A column read as a whole number; a NULL or a text that is no number is a conversion error
// that fails this factor's upload with its own message.
qint64 intCol(const QSqlQuery& q, const char* name) {
    // When the direct conversion fails, a value that still reads as a double with no fraction is
    // taken. For example, the text "12.0" gives 12, while "12.5", a NULL or non-numeric text
    // throws with the column's name.
    const QVariant v = q.value(QLatin1String(name));
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (v.isNull() || !ok) {
        // A real column holding a whole value is fine.
        const double d = v.toDouble(&ok);
        if (!v.isNull() && ok && d == static_cast<double>(static_cast<qint64>(d))) return static_cast<qint64>(d);
        throw DbError(QStringLiteral("'%1' is not a valid integer value (%2)")
                          .arg(v.isNull() ? QStringLiteral("NULL") : v.toString(), QLatin1String(name)));
    }
    return n;
}

// A NULL or non-numeric value throws DbError, which fails only this factor, because the build is
// caught per factor in RunFactorUpload.
double realCol(const QSqlQuery& q, const char* name) {
    const QVariant v = q.value(QLatin1String(name));
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (v.isNull() || !ok)
        throw DbError(QStringLiteral("'%1' is not a valid floating point value (%2)")
                          .arg(v.isNull() ? QStringLiteral("NULL") : v.toString(), QLatin1String(name)));
    return d;
}

// Only NULL throws; an empty text is accepted.
QString textCol(const QSqlQuery& q, const char* name) {
    const QVariant v = q.value(QLatin1String(name));
    if (v.isNull()) throw DbError(QStringLiteral("'NULL' is not a valid text value (%1)").arg(QLatin1String(name)));
    return v.toString();
}

// A NULL gives "" here instead of throwing.
QString textOrEmpty(const QSqlQuery& q, const char* name) { return q.value(QLatin1String(name)).toString(); }

QString enc(const QString& v) { return EncodeQueryValue(v); }
QString num(qint64 v) { return QString::number(v); }

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Every value, numbers included, is written as a JSON string of its UTF-8 text.
void member(JsonWriter& w, const char* key, const QString& value) {
    w.Key(key);
    const QByteArray u = value.toUtf8();
    w.String(u.constData(), static_cast<rapidjson::SizeType>(u.size()));
}

// An invalid value binds as NULL (a null text would bind as '').
QVariant nullable(const QVariant& v) { return v.isNull() ? QVariant() : v; }

// True while one background thread owns the upload loop.
std::atomic<bool> g_running{false};
std::function<void(UploadBacklog)> g_backlogListener;  // set once at start, before any upload
// Set by each StartFactorUpload; the runner clears it each time it begins a pass.
std::atomic<bool> g_again{false};

}  // namespace

// to_chars without a format gives the shortest text that reads back to the same double, for
// example 0.1 as "0.1" and 2.0 as "2". Zero is handled first, so -0.0 also prints "0".
QString ShortestReal(double v) {
    if (v == 0) return QStringLiteral("0");
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// Any NULL or invalid required column throws DbError, so a factor with a bad column never gets a
// query. The other keys are sent empty or fixed.
QString BuildDocumentQuery(const QSqlQuery& f) {
    QString q;
    q += QStringLiteral("api=saveDoc&GUID=") + enc(textCol(f, "GUID"));
    q += QStringLiteral("&veskFactorId=") + num(intCol(f, "ID"));
    q += QStringLiteral("&veskFactorNo=") + num(intCol(f, "FC_FactorNo"));
    q += QStringLiteral("&FactorID=") + num(intCol(f, "srvFactorId"));
    q += QStringLiteral("&FactorType=1&FactorNo=") + num(intCol(f, "srvFactorNo"));
    q += QStringLiteral("&FactorDate=") + enc(textCol(f, "FC_DateStr"));
    q += QStringLiteral("&DocDate=") + enc(textCol(f, "FC_DocDate"));
    q += QStringLiteral("&HavaleSum=") + num(intCol(f, "FC_HavaleSum"));
    q += QStringLiteral("&PosSum=") + num(intCol(f, "FC_PosSum"));
    q += QStringLiteral("&NaghdSum=") + num(intCol(f, "FC_NaghdSum"));
    q += QStringLiteral("&ChequeSum=0&Inc1=&Inc1Price=&Inc1Sum=&Inc2=&Inc2Price=&Inc2Sum="
                        "&Dec1=&Dec1Price=&Dec1Sum=&Dec2=&Dec2Price=&Dec2Sum=&SumPriceTax=") +
         num(intCol(f, "FC_SumPriceTax"));
    q += QStringLiteral("&SumPriceDis=") + num(intCol(f, "FC_SumPriceDis"));
    q += QStringLiteral("&SumPriceDisRow=") + num(intCol(f, "FC_SumPriceDisRow"));
    q += QStringLiteral("&SumPriceDisFactor=") + num(intCol(f, "FC_SumPriceDisFactor"));
    // The gross is the net plus the discount: FC_SumPrice 900 and FC_SumPriceDis 100 send 1000.
    q += QStringLiteral("&SumPrice=") + num(intCol(f, "FC_SumPrice") + intCol(f, "FC_SumPriceDis"));
    q += QStringLiteral("&FC_AccGrp=") + num(intCol(f, "FC_AccGrp"));
    q += QStringLiteral("&LDR=") + enc(textCol(f, "FC_LDR"));
    q += QStringLiteral("&DPT=") + enc(textCol(f, "FC_DPT"));
    q += QStringLiteral("&DTD=") + enc(textCol(f, "FC_DTD"));
    q += QStringLiteral("&factorCust=") + enc(textCol(f, "factorCust"));
    q += QStringLiteral("&baleId=&Addr=") + enc(textCol(f, "FC_Addr"));
    q += QStringLiteral("&NameFamily=") + enc(textCol(f, "FC_NameFamily"));
    q += QStringLiteral("&Des=") + enc(textCol(f, "FC_Des"));
    q += QStringLiteral("&mobile=") + enc(textCol(f, "FC_Mobile"));
    q += QStringLiteral("&saveAutoDoc=1&loc=&shipping_car=&shipping_mobile=&shipping_name=&shipping_addr="
                        "&convToFact=0&tableNo=") +
         enc(textOrEmpty(f, "FC_TableNo"));
    q += QStringLiteral("&custCount=") + num(intCol(f, "FC_CustCount"));
    q += QStringLiteral("&sendType=") + num(intCol(f, "FC_SendType"));
    q += QStringLiteral("&dateStamp=") + enc(textCol(f, "FC_DateCreated"));
    q += QStringLiteral("&timeStamp=") + enc(textCol(f, "FC_TimeCreated"));
    return q;
}

// The body is [[line, ...], [payment, ...]]. The payment array is present only when cash or card
// is positive. An empty result means the factor has no lines.
QByteArray BuildDocumentBody(const QSqlDatabase& db, const QSqlQuery& f) {
    QSqlQuery lines = Exec(db, QStringLiteral("select * from StuffList where FactorID = :id"), {{"id", intCol(f, "ID")}});
    rapidjson::StringBuffer buf;
    JsonWriter w(buf);
    w.StartArray();
    w.StartArray();
    int count = 0;
    while (lines.next()) {
        const QSqlQuery& l = lines;
        ++count;
        // "PercDiscount" is what the service has always been sent: the gross over the discount.
        QString perc = QStringLiteral("0");
        {
            bool okA = false, okB = false;
            const double before = l.value(QStringLiteral("SumPriceBeforeDis")).toDouble(&okA);
            const double rial = l.value(QStringLiteral("RialDiscount")).toDouble(&okB);
            // For example, a gross of 1000 with a discount of 100 sends "10". It stays "0" when
            // the discount is zero or either value does not convert.
            if (okA && okB && rial != 0) perc = ShortestReal(before / rial);
        }
        w.StartObject();
        member(w, "StuffID", num(intCol(l, "StuffID")));
        member(w, "HeightNo", ShortestReal(realCol(l, "HeightNo")));
        member(w, "WidthNo", ShortestReal(realCol(l, "WidthNo")));
        member(w, "CountNo", ShortestReal(realCol(l, "CountNo")));
        member(w, "StuffUnit", enc(textCol(l, "StuffUnit")));
        member(w, "Area", ShortestReal(realCol(l, "Area")));
        member(w, "AreaUnit", enc(textOrEmpty(l, "AreaUnit")));
        member(w, "UnitPrice", num(intCol(l, "UnitPrice")));
        // The line's rial discount goes as PercDiscountPrice, and RialDiscount is always "0".
        member(w, "RialDiscount", QStringLiteral("0"));
        member(w, "PercDiscount", perc);
        member(w, "PercDiscountPrice", num(intCol(l, "RialDiscount")));
        member(w, "SumPriceBeforeDis", num(intCol(l, "SumPriceBeforeDis")));
        member(w, "SumPrice", num(intCol(l, "SumPrice")));
        member(w, "PercStoreMan", ShortestReal(realCol(l, "PercStoreMan")));
        member(w, "SumPriceAfterStore", num(intCol(l, "SumPriceAfterStore")));
        member(w, "TaxPrice", num(intCol(l, "TaxPrice")));
        member(w, "TaxVal", ShortestReal(realCol(l, "TaxVal")));
        member(w, "SumPriceAfterTax", num(intCol(l, "SumPriceAfterTax")));
        member(w, "VisitorTaxVal", ShortestReal(realCol(l, "VisitorTaxVal")));
        member(w, "VisitorWithTax", QString());
        member(w, "VST_LDR", QString());
        member(w, "VST_DPT", QString());
        member(w, "VST_DTD", QString());
        member(w, "VST_Perc", QStringLiteral("0"));
        member(w, "VisitorID", QStringLiteral("0"));
        member(w, "VisitorPrice", QStringLiteral("0"));
        member(w, "VisitorWithTax", QStringLiteral("0"));  // the service reads the member twice
        member(w, "Des", enc(textOrEmpty(l, "Des")));
        member(w, "ComboTipIndex", num(intCol(l, "ComboTipIndex")));
        member(w, "IsService", QStringLiteral("0"));
        member(w, "DiscountPrice", num(intCol(l, "DiscountPrice")));
        member(w, "KolNo", ShortestReal(realCol(l, "KolNo")));
        member(w, "FinalCount", ShortestReal(realCol(l, "FinalCount")));
        member(w, "StorePrice", num(intCol(l, "StorePrice")));
        member(w, "StoreID", num(intCol(l, "StoreID")));
        member(w, "SubStoreID", num(intCol(l, "SubStoreID")));
        member(w, "TotalUnit", enc(textCol(l, "TotalUnit")));
        member(w, "DateStr", enc(textCol(l, "DateStr")));
        member(w, "TimeStr", enc(textCol(l, "TimeStr")));
        member(w, "UserID", num(intCol(l, "UserID")));
        member(w, "salePrice", QStringLiteral("0"));
        w.EndObject();
    }
    w.EndArray();
    // A factor without lines gives an empty result; the writer's partial text is discarded.
    if (count == 0) return {};
    const qint64 cash = intCol(f, "FC_NaghdSum");
    const qint64 card = intCol(f, "FC_PosSum");
    if (cash > 0 || card > 0) {
        w.StartArray();
        // Cash and card entries differ in Typ, Pers, CashName (the fund id for cash) and Pos
        // (posId for card).
        auto payment = [&](bool isCash) {
            w.StartObject();
            member(w, "CashName", isCash ? num(intCol(f, "FC_FundID")) : QStringLiteral("0"));
            member(w, "Typ", isCash ? QStringLiteral("5") : QStringLiteral("8"));
            member(w, "Des", QString());
            member(w, "Price", num(isCash ? cash : card));
            member(w, "ChequeDate", QString());
            member(w, "Bank", QStringLiteral("0"));
            member(w, "AccNo", QString());
            member(w, "ChequeNo", QString());
            member(w, "Other", QStringLiteral("0"));
            member(w, "Pers", isCash ? QStringLiteral("0") : QStringLiteral("1"));
            member(w, "AccBankID", QStringLiteral("0"));
            member(w, "BankBranchName", QString());
            member(w, "BillNo", QString());
            member(w, "Pos", isCash ? QStringLiteral("0") : num(intCol(f, "posId")));
            member(w, "ChqBankAccID", QStringLiteral("0"));
            w.EndObject();
        };
        if (cash > 0) payment(true);
        if (card > 0) payment(false);
        w.EndArray();
    }
    w.EndArray();
    return QByteArray(buf.GetString(), static_cast<qsizetype>(buf.GetSize()));
}

// Both conditions cover statuses 1 to 3 and split them by the try count. Status 4, set on
// acceptance, is in neither.
QString PendingUploadCondition() {
    return QStringLiteral("(Factor.updStatus > 0 and Factor.updStatus < 4 and Factor.updTry < %1)").arg(kMaxUploadTries);
}
QString FailedUploadCondition() {
    return QStringLiteral("(Factor.updStatus > 0 and Factor.updStatus < 4 and Factor.updTry >= %1)").arg(kMaxUploadTries);
}

// Summing the two boolean conditions counts both groups in one scan. coalesce gives 0 on an empty
// table.
UploadBacklog CountUploadBacklog(const QSqlDatabase& db) {
    QSqlQuery q = Exec(db, QStringLiteral("select coalesce(sum(%1),0), coalesce(sum(%2),0) from Factor")
                               .arg(PendingUploadCondition(), FailedUploadCondition()));
    UploadBacklog b;
    if (q.next()) {
        b.pending = q.value(0).toInt();
        b.failed = q.value(1).toInt();
    }
    return b;
}

// A factorId of 0 resets every failed factor, through the ":all = 0" test. Any other id resets
// only that row, and only if it is failed. Reset rows become pending again. Returns the number of
// rows changed.
int ResetUploadTries(const QSqlDatabase& db, qint64 factorId) {
    WriteTransaction tx(db);
    QSqlQuery q = Exec(db, QStringLiteral("update Factor set updTry = 0 where ") + FailedUploadCondition() +
                               QStringLiteral(" and (:all = 0 or ID = :id)"),
                       {{"all", factorId}, {"id", factorId}});
    const int n = q.numRowsAffected();
    tx.commit();
    return n;
}

// Gives "" when both counts are zero; two parts are joined with " - ".
QString UploadBacklogText(UploadBacklog b) {
    QStringList parts;
    if (b.pending > 0) parts << QStringLiteral("در انتظار ارسال: %1").arg(b.pending);
    if (b.failed > 0) parts << QStringLiteral("ارسال ناموفق: %1").arg(b.failed);
    return parts.join(QStringLiteral(" - "));
}

// Returns true when nothing had failed, or when the user agreed and the tries were reset. Returns
// false when the user declines or the store fails; a store failure is logged and shown.
bool ResendFailedUploads() {
    try {
        const QSqlDatabase db = Db();
        if (CountUploadBacklog(db).failed == 0) return true;  // only pending ones: send them now
        if (!ShowMessageBox(QStringLiteral("فاکتورهایی که ارسال آنها ناموفق بوده است دوباره ارسال شوند؟"),
                            QStringLiteral("ارسال مجدد"), true, false, MsgQuestion))
            return false;
        ResetUploadTries(db);
        return true;
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("ResendFailedUploads> ") + e.text());
        ShowMessageBox(QStringLiteral("عملیات با خطا مواجه شد") + QStringLiteral("\r\r") + e.text(), QStringLiteral("خطا"),
                       false, false, MsgError);
        return false;
    }
}

UploadRunResult RunFactorUpload(const sync::ServiceContext& services) {
    UploadRunResult r;
    try {
        const QSqlDatabase db = Db();
        // Takes at most the 1000 newest pending factors, by ID descending.
        QSqlQuery sel = Exec(db, QStringLiteral("select * from Factor where updStatus > 0 and updStatus < 4 and "
                                                "updTry < :maxTries order by ID desc LIMIT 1000"),
                           {{"maxTries", kMaxUploadTries}});
        // Read the selection whole first, so no read cursor stays open across the network calls.
        struct Pending {
            qint64 id;
            int status;
            QVariant modDate, modTime;  // NULL stays NULL for the acceptance check
            QString query;
            QByteArray body;
            QString error;
        };
        std::vector<Pending> pending;
        while (sel.next()) {
            Pending p{IntCol(sel, "ID"), static_cast<int>(IntCol(sel, "updStatus")),
                      nullable(sel.value(QStringLiteral("FC_DateModified"))),
                      nullable(sel.value(QStringLiteral("FC_TimeModified"))), {}, {}, {}};
            // A build error is kept on the entry instead of thrown, so one bad factor does not
            // stop the selection. It is raised again in the send loop and counts as a failed try.
            try {
                p.query = BuildDocumentQuery(sel);
                p.body = BuildDocumentBody(db, sel);
            } catch (const DbError& e) {
                p.error = e.text();
            }
            pending.push_back(std::move(p));
        }
        sel.finish();
        r.selected = int(pending.size());
        for (const Pending& p : pending) {
            // The stop is checked only between factors; those not reached stay pending.
            if (BackgroundStopping()) break;
            const QString today = TodayJalali();
            try {
                if (!p.error.isEmpty()) throw DbError(p.error);
                // A factor without lines is left untouched. It stays pending and is selected again
                // on every run.
                if (p.body.isEmpty()) {
                    ++r.skipped;
                    continue;
                }
                AnswerPtr answer = SendPostToHost(services, true, services.onlineService() + QStringLiteral("/factors/new"),
                                                  p.query, QString::fromUtf8(p.body));
                // The update records the reason without raising updTry, and the break leaves every
                // later factor for the next run.
                if (answer->noAnswer()) {
                    // No answer is no try: the service may be down or the network away. The factor
                    // stays pending with the reason shown, and the rest wait for the next run
                    // instead of each waiting out its own time-out.
                    ++r.unanswered;
                    WriteTransaction tx(db);
                    Exec(db, QStringLiteral("update Factor set updTryDes=:updTryDes,updDate=:updDate where ID = :id"),
                         {{"updTryDes", answer->text("error")}, {"updDate", today}, {"id", p.id}});
                    tx.commit();
                    break;
                }
                QString result = answer->text("result");
                bool ok = false;
                // A missing or non-numeric id reads as 0. A zero factorId forces the result to
                // "0", so a "1" without an id fails with the service's error text.
                qint64 srvNo = answer->text("factorNo").toLongLong(&ok);
                if (!ok) srvNo = 0;
                qint64 srvId = answer->text("factorId").toLongLong(&ok);
                if (!ok) srvId = 0;
                if (srvId == 0) result = QStringLiteral("0");
                if (result == QLatin1String("1")) {
                    WriteTransaction tx(db);
                    // Accepted as it was sent: only when nobody saved it again meanwhile.
                    QSqlQuery u = Exec(db, QStringLiteral(
                        "update Factor set updStatus = 4,srvFactorId=:srvFactorId,updDate=:updDate,"
                        "srvFactorNo=:srvFactorNo,updTryDes=:updTryDes where ID=:ID and updStatus=:seen "
                        "and FC_DateModified IS :dm and FC_TimeModified IS :tm"),
                        {{"srvFactorId", srvId}, {"updDate", today}, {"srvFactorNo", srvNo}, {"updTryDes", QString()},
                         {"ID", p.id}, {"seen", p.status}, {"dm", p.modDate}, {"tm", p.modTime}});
                    if (u.numRowsAffected() == 0)
                        // Changed while it was on its way: keep it pending, but remember the
                        // service's document so the next run replaces it instead of adding one.
                        Exec(db, QStringLiteral("update Factor set srvFactorId=:srvFactorId,srvFactorNo=:srvFactorNo "
                                                "where ID=:ID"),
                             {{"srvFactorId", srvId}, {"srvFactorNo", srvNo}, {"ID", p.id}});
                    tx.commit();
                    // Counted as accepted even when the row had changed meanwhile and stays
                    // pending.
                    ++r.accepted;
                } else if (result == QLatin1String("2")) {
                    WriteTransaction tx(db);
                    // Result "2" removes the factor and its lines locally in one transaction.
                    Exec(db, QStringLiteral("delete from Factor where ID = :id"), {{"id", p.id}});
                    Exec(db, QStringLiteral("delete from StuffList where FactorID = :id"), {{"id", p.id}});
                    tx.commit();
                    ++r.deleted;
                } else {
                    // Any other result goes to the failure path with the service's error text.
                    throw DbError(answer->text("error"));
                }
            } catch (const DbError& e) {
                // Each failure raises updTry. At kMaxUploadTries the factor moves to the failed
                // group and is no longer selected until ResetUploadTries.
                ++r.failed;
                try {
                    WriteTransaction tx(db);
                    Exec(db, QStringLiteral("update Factor set updTry=updTry+1,updTryDes=:updTryDes,updDate=:updDate "
                                            "where ID = :id"),
                         {{"updTryDes", e.text()}, {"updDate", today}, {"id", p.id}});
                    tx.commit();
                } catch (const DbError& e2) {
                    // When the failure cannot be recorded it is only logged, and the row keeps its
                    // old try count.
                    WriteErrorLog(QStringLiteral("syncFactors> ") + e2.text());
                }
            }
        }
    } catch (const DbError& e) {
        // A failed selection or connection is logged, and the counts so far are returned.
        WriteErrorLog(QStringLiteral("syncFactors> ") + e.text());
    }
    return r;
}

void StartFactorUpload(const sync::ServiceContext& services) {
    // The flag is set before the claim below, so a runner that already exists sees it and makes
    // another pass.
    g_again = true;
    bool expected = false;
    // Only the caller that flips g_running from false starts a thread.
    if (!g_running.compare_exchange_strong(expected, true)) return;  // the running one takes it
    if (BackgroundStopping()) {
        g_running = false;
        return;
    }
    Running().FactorSyncRunning = 1;
    // `services` is captured by value, so the context outlives the caller.
    RunInBackground([services] {
        for (;;) {
            // exchange(false) takes the request. Calls that arrive during a pass set it again and
            // cause one more pass, not one per call.
            while (g_again.exchange(false) && !BackgroundStopping()) {
                RunFactorUpload(services);
                if (g_backlogListener) {
                    try {
                        g_backlogListener(CountUploadBacklog(Db()));
                    } catch (const DbError& e) {
                        WriteErrorLog(QStringLiteral("syncFactors> ") + e.text());
                    }
                }
            }
            // Clearing the request on stop lets WaitFactorUploadIdle return once the runner has
            // ended.
            if (BackgroundStopping()) g_again = false;
            Running().FactorSyncRunning = 0;
            // The thread's store connection is closed before the loop is given up, because the
            // background threads are shared with other jobs.
            CloseThreadConnection();
            g_running = false;
            // A call that came after the last check but before the flag dropped.
            bool idle = false;
            // A StartFactorUpload that set g_again after the last exchange either saw g_running
            // still true and relied on this runner, or found it false and started its own thread.
            // The compare-exchange here lets exactly one of the two go on.
            if (!g_again.load() || !g_running.compare_exchange_strong(idle, true)) return;
            Running().FactorSyncRunning = 1;
        }
    });
}

// The listener is called on the upload thread after each pass.
void SetUploadBacklogListener(std::function<void(UploadBacklog)> listener) { g_backlogListener = std::move(listener); }

// Polls every 5 ms until no runner holds the loop and no request waits. A negative timeout returns
// false at the first busy check.
bool WaitFactorUploadIdle(int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (g_running.load() || g_again.load()) {
        if (t.elapsed() > timeoutMs) return false;
        QThread::msleep(5);
    }
    return true;
}

}  // namespace tolka
