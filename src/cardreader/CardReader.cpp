#include "cardreader/CardReader.h"

#include "common/ErrorLog.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "sync/Answers.h"
#include "sync/Requests.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tolka::cardreader {

namespace {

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
    if (price <= 0 || posId == 0) return std::nullopt;
    // No account, no bank, or a bank that is no number.
    const qint64 bankId = IntOf(OneValue(db, QStringLiteral("select bankId from PosBank where ID=:ID"), {{"ID", posId}}));
    if (bankId == 0) return std::nullopt;

    QSqlQuery addr = Exec(db, QStringLiteral("select posIp,posPort from PosBankNetAddr where posId=:posId order by ID LIMIT 1"),
                          {{"posId", posId}});
    if (!addr.next() || addr.value(0).isNull()) return std::nullopt;
    CardReaderRequest r;
    r.address = addr.value(0).toString().trimmed();
    if (r.address.isEmpty() || !AllowedScheme(r.address)) return std::nullopt;
    const qint64 port = IntOf(addr.value(1));
    if (port != 0) r.address += QLatin1Char(':') + QString::number(port);
    addr.finish();

    QSqlQuery tpl = Exec(db, QStringLiteral("select pParams,pBody,pMethod,resJsonVal from posbank_params "
                                            "where bankId=:bankId order by ID LIMIT 1"),
                         {{"bankId", bankId}});
    if (!tpl.next()) return std::nullopt;
    r.query = FillPriceTemplate(tpl.value(0).toString(), price);
    r.body = FillPriceTemplate(tpl.value(1).toString(), price);
    r.isPost = IntOf(tpl.value(2)) != 0;
    r.resJsonVal = tpl.value(3).toString();
    return r;
}

namespace {

CardReaderOutcome Deliver(const TransportTimeouts& t, const CardReaderRequest& r, int deadlineMs) {
    CardReaderOutcome out;
    out.sent = true;
    // No cookie: the card reader is not the online service.
    const RequestResult res =
        SendHttpRequest(t, r.isPost, r.address, r.query, r.isPost ? r.body : QString(), QString(), deadlineMs);
    out.answered = res.IsSuccess;
    if (res.IsSuccess && !r.resJsonVal.isEmpty())
        if (AnswerPtr a = ParseAnswerBytes(res.body)) out.confirmation = a->text(r.resJsonVal.toUtf8().constData());
    if (!res.IsSuccess) WriteErrorLog(QStringLiteral("sendPriceToPosDevice> ") + res.ResText.left(200));
    return out;
}

// A few threads for every reader of the shop; the requests never touch the store (they are
// built by the caller), so nothing they use ends before they do.
class ReaderPool {
public:
    ~ReaderPool() { stop(); }

    bool post(qint64 posId, CardReaderRequest r) {
        std::lock_guard l(lock_);
        if (stopping_ || busy_.count(posId) || queue_.size() >= size_t(kReaderQueue)) return false;
        if (workers_.empty()) {
            for (int i = 0; i < kReaderWorkers; ++i) workers_.emplace_back([this] { work(); });
            if (QCoreApplication* app = QCoreApplication::instance())
                QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { StopCardReaderRequests(); },
                                 Qt::DirectConnection);
        }
        busy_.insert(posId);
        queue_.push_back({posId, std::move(r)});
        wake_.notify_one();
        return true;
    }

    void stop() {
        std::vector<std::thread> workers;
        {
            std::lock_guard l(lock_);
            stopping_ = true;
            for (const Job& j : queue_) busy_.erase(j.posId);
            queue_.clear();
            workers.swap(workers_);
        }
        wake_.notify_all();
        for (std::thread& t : workers) t.join();
        std::lock_guard l(lock_);
        stopping_ = false;  // a later request starts the pool again
    }

private:
    struct Job {
        qint64 posId;
        CardReaderRequest request;
    };
    void work() {
        for (;;) {
            Job job;
            {
                std::unique_lock l(lock_);
                wake_.wait(l, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            Deliver(TransportTimeouts{}, job.request, kReaderDeadlineMs);
            std::lock_guard l(lock_);
            busy_.erase(job.posId);
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::set<qint64> busy_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

ReaderPool& Pool() {
    static ReaderPool pool;
    return pool;
}

}  // namespace

CardReaderOutcome SendPriceToPosDeviceNow(qint64 posId, qint64 price, const TransportTimeouts& t) {
    std::optional<CardReaderRequest> r;
    try {
        r = BuildCardReaderRequest(Db(), posId, price);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("sendPriceToPosDevice> ") + e.text());
        return {};
    }
    if (!r) return {};
    return Deliver(t, *r, t.waitMs);
}

bool sendPriceToPosDevice(qint64 posId, qint64 price) {
    if (price <= 0) return true;  // nothing to ask the reader for
    std::optional<CardReaderRequest> r;
    try {
        r = BuildCardReaderRequest(Db(), posId, price);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("sendPriceToPosDevice> ") + e.text());
        return true;
    }
    if (!r) return true;
    return Pool().post(posId, std::move(*r));
}

void StopCardReaderRequests() { Pool().stop(); }

}  // namespace tolka::cardreader
