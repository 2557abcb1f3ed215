#include "cardreader/CardReader.h"

#include "common/ErrorLog.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "sync/Answers.h"
#include "sync/HttpClient.h"
#include "sync/Requests.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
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

// One exchange with a reader. `cancel` set aborts it at libcurl's next progress call, also while
// the reader is silent (waiting for the customer's card).
CardReaderOutcome Deliver(const TransportTimeouts& t, const CardReaderRequest& r, int deadlineMs,
                          const std::atomic<bool>* cancel = nullptr) {
    CardReaderOutcome out;
    out.sent = true;
    HttpRequest req;
    req.url = BuildRequestUrl(r.address, r.query);
    req.connectTimeoutMs = t.connectMs;
    req.responseTimeoutMs = t.responseMs;
    req.totalTimeoutMs = deadlineMs > 0 ? deadlineMs : t.requestTotalMs;
    req.maxBodyBytes = kMaxAnswerBytes;
    req.cancel = cancel;
    // No cookie: the card reader is not the online service.
    if (r.isPost) {
        req.method = "POST";
        req.contentType = "application/json; charset=UTF-8";
        req.body = r.body.toUtf8();
    }
    const HttpResponse res = PerformHttp(req);
    out.answered = res.success();
    if (out.answered && !r.resJsonVal.isEmpty())
        if (AnswerPtr a = ParseAnswerBytes(res.body)) out.confirmation = a->text(r.resJsonVal.toUtf8().constData());
    if (!out.answered) {
        const QString why = res.aborted ? QStringLiteral("stopped: the program is ending")
                            : res.transportOk ? QStringLiteral("HTTP %1").arg(res.status)
                                              : res.error;
        WriteErrorLog(QStringLiteral("sendPriceToPosDevice> ") + why.left(200));
    }
    return out;
}

// One worker per card reader of the shop, made when the reader is first asked and kept; never
// more workers than the readers defined in PosBank (an idle one of a reader asked no more makes
// room). A reader takes one request at a time, and no reader waits for another. The requests
// never touch the store (they are built by the caller), so nothing they use ends before they do.
class ReaderPool {
public:
    ~ReaderPool() { stop(); }

    bool post(qint64 posId, CardReaderRequest r, int readersDefined) {
        std::unique_ptr<Reader> retired;
        bool accepted = false;
        {
            std::lock_guard l(lock_);
            if (stopping_) return false;
            auto it = readers_.find(posId);
            if (it == readers_.end()) {
                if (int(readers_.size()) >= std::max(1, readersDefined)) {
                    auto idle = std::find_if(readers_.begin(), readers_.end(), [](const auto& e) { return !e.second->busy; });
                    if (idle == readers_.end()) return false;
                    retired = std::move(idle->second);
                    retired->ending = true;
                    retired->wake.notify_all();
                    readers_.erase(idle);
                }
                if (!connectedToQuit_) {
                    connectedToQuit_ = true;
                    if (QCoreApplication* app = QCoreApplication::instance())
                        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { StopCardReaderRequests(); },
                                         Qt::DirectConnection);
                }
                auto reader = std::make_unique<Reader>();
                Reader* self = reader.get();
                reader->thread = std::thread([this, self] { work(*self); });
                it = readers_.emplace(posId, std::move(reader)).first;
            }
            Reader& reader = *it->second;
            if (!reader.busy) {
                reader.busy = true;
                reader.job = std::move(r);
                reader.wake.notify_one();
                accepted = true;
            }
        }
        if (retired) retired->thread.join();
        return accepted;
    }

    // Requests not yet sent are dropped and those under way aborted: it ends at once, not when
    // the readers answer.
    void stop() {
        std::vector<std::unique_ptr<Reader>> readers;
        {
            std::lock_guard l(lock_);
            stopping_ = true;
            cancel_ = true;
            for (auto& [posId, reader] : readers_) {
                reader->job.reset();
                reader->ending = true;
                reader->wake.notify_all();
                readers.push_back(std::move(reader));
            }
            readers_.clear();
        }
        for (auto& reader : readers) reader->thread.join();
        std::lock_guard l(lock_);
        stopping_ = false;  // a later request starts the pool again
        cancel_ = false;
    }

    int workers() {
        std::lock_guard l(lock_);
        return int(readers_.size());
    }

private:
    struct Reader {
        std::thread thread;
        std::condition_variable wake;
        std::optional<CardReaderRequest> job;  // waiting to be sent
        bool busy = false;                     // a request waits or is under way
        bool ending = false;
    };

    void work(Reader& self) {
        for (;;) {
            CardReaderRequest job;
            {
                std::unique_lock l(lock_);
                self.wake.wait(l, [&] { return self.job.has_value() || self.ending; });
                if (self.ending) return;
                job = std::move(*self.job);
                self.job.reset();
            }
            Deliver(TransportTimeouts{}, job, kReaderDeadlineMs, &cancel_);
            std::lock_guard l(lock_);
            self.busy = false;
        }
    }

    std::mutex lock_;
    std::map<qint64, std::unique_ptr<Reader>> readers_;
    std::atomic<bool> cancel_{false};
    bool stopping_ = false;
    bool connectedToQuit_ = false;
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
    // Everything is read before the reader is handed anything; a store that fails is the caller's
    // to report (as a failure, never as "sent"), and no request is left behind.
    std::optional<CardReaderRequest> r;
    int readersDefined = 1;
    try {
        r = BuildCardReaderRequest(Db(), posId, price);
        if (!r) return true;
        readersDefined = int(IntOf(OneValue(Db(), QStringLiteral("select count(*) from PosBank"))));
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("sendPriceToPosDevice> ") + e.text());
        throw;
    }
    return Pool().post(posId, std::move(*r), readersDefined);
}

void StopCardReaderRequests() { Pool().stop(); }

int CardReaderWorkers() { return Pool().workers(); }

}  // namespace tolka::cardreader
