#pragma once
// HandleApiRequest: the command interface of the waiter app. One request in, one JSON text
// out, with the exact keys, key order and value forms the app reads. Every command but
// "loginUser" needs the session token of a login (Authorization: Bearer <token>); the waiter is
// the token's, and a "gId" that names anyone else is refused.
#include "store/SettingsCache.h"
#include "store/Workers.h"
#include "waiter/WaiterSessions.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tolka::waiter {

struct ApiRequest {
    QByteArray method = "GET";
    QList<QPair<QString, QString>> params;  // query parameters, decoded once, in order
    QByteArray body;                        // POST only
    QByteArray authorization;               // the Authorization header
    QString peer;                           // the phone's address (login throttle)
    // The first value of `name`, or "" (names compared exactly).
    QString param(const QString& name) const;
};

struct ApiReply {
    int status = 200;
    std::string body;  // JSON, UTF-8
};

// Work the commands start and do not wait for; the data module supplies the routines of the
// printing and upload subsystems, the card-reader request defaults to src/cardreader.
struct WaiterHooks {
    std::function<void(qint64 factorId)> printFactor;           // printFactor(id, 0)
    std::function<void()> startUpload;                          // syncFactors
    // sendPriceToPosDevice; false when that reader is still busy with an earlier request.
    std::function<bool(qint64 posId, qint64 price)> sendPrice;
};

struct WaiterContext {
    std::function<QDateTime()> now;              // default: the local clock
    std::function<SettingsValues()> settings;    // default: the settings cache
    std::function<bool()> taxSwitch;             // default: WaiterTaxSwitch()
    std::function<qint64()> monotonicMs;         // default: a steady clock (throttling, the menu)
    // How long a group's goods answer is reused (0: never). Every phone asks for the same menu;
    // a price changed meanwhile is still caught, because an order is checked against the store.
    int menuCacheMs = 1000;
    WaiterHooks hooks;
};

// The goods answers of the last moment, by group and tax state.
class MenuCache {
public:
    std::shared_ptr<const std::string> find(const QString& key, qint64 nowMs, int maxAgeMs);
    void store(const QString& key, qint64 nowMs, std::shared_ptr<const std::string> body);

private:
    struct Entry {
        qint64 at = 0;
        std::shared_ptr<const std::string> body;
    };
    QMutex lock_;
    QHash<QString, Entry> entries_;
};

// The desk's tax switch as waiter prices see it: the stored value ("checkTax" of Config.ini, on
// when missing), read at start whether or not the desk is ever opened, and kept current by the
// desk when the cashier flips it. Without a tax percent there is no tax either way.
bool WaiterTaxSwitch();
void SetWaiterTaxSwitch(bool on);
void LoadWaiterTaxSwitch();

// Slows down password guessing without locking a waiter out: after kLoginFailures wrong logins
// in a row for one user name from one address, that name gets one try per kLoginLockMs from that
// address (the waiter's own phone still logs in); after kAddressFailures tries within
// kAddressWindowMs that failed or were refused, the address waits kLoginLockMs for every name,
// and its tries while it waits count on. The answer stays the usual wrong-login text. Both tables
// are bounded: when full, the entry whose last failure is the oldest and that holds no lock makes
// room, so made-up names cannot lift a lock.
class LoginThrottle {
public:
    static constexpr int kLoginFailures = 5;
    static constexpr qint64 kLoginLockMs = 30000;
    static constexpr int kAddressFailures = 20;
    static constexpr qint64 kAddressWindowMs = 60000;
    static constexpr int kMaxEntries = 10000;
    bool locked(const QString& user, const QString& address, qint64 nowMs);
    // A wrong password: counts for the name from this address and for the address.
    void failed(const QString& user, const QString& address, qint64 nowMs);
    // A try refused while locked: counts for the address only.
    void refused(const QString& address, qint64 nowMs);
    void succeeded(const QString& user, const QString& address);

private:
    struct State {
        int failures = 0;
        qint64 first = 0;        // the first failure of the count
        qint64 last = 0;         // the latest failure
        qint64 lockedUntil = 0;
    };
    static QString pairKey(const QString& user, const QString& address);
    static State* track(QHash<QString, State>& table, const QString& key, qint64 nowMs);
    void countAddress(const QString& address, qint64 nowMs);
    QMutex lock_;
    QHash<QString, State> names_;  // by name and address
    QHash<QString, State> addresses_;
};
// Sessions checked in the last moment, by token hash: every phone reads the menu many times a
// second in a rush, and the store need not be asked each time. A log-out through the server
// ends its entry at once; a change made at the desk is seen within the moment.
class SessionCache {
public:
    std::optional<SessionCheck> find(const QString& tokenHash, qint64 nowMs, int maxAgeMs);
    void store(const QString& tokenHash, qint64 nowMs, const SessionCheck& check);
    void forget(const QString& tokenHash);

private:
    struct Entry {
        qint64 at = 0;
        SessionCheck check;
    };
    QMutex lock_;
    QHash<QString, Entry> entries_;
};

// Writes that no answer waits for (the day's touch of a session, a group's chosen picture), on
// one thread of their own: a store held by another writer delays them, never a phone. A write is
// queued once while it is pending; a failed one is logged and asked for again by a later request.
class DeferredWrites {
public:
    DeferredWrites();
    ~DeferredWrites();
    void post(const QString& key, std::function<void(const QSqlDatabase&)> write);
    // Waits until nothing is queued or running (tests). False at the time-out.
    bool waitIdle(int timeoutMs);

private:
    QMutex lock_;
    QSet<QString> pending_;
    std::unique_ptr<Workers> thread_;
};

class WaiterApi {
public:
    explicit WaiterApi(WaiterContext context = {});
    // Runs on any thread but an event thread of the server: it may wait for the store.
    ApiReply HandleApiRequest(const ApiRequest& request);
    // The answer when memory alone holds it: a "viewStuff" (not "fresh") whose session and goods
    // answer were both read from the store in the last moment, the same answer HandleApiRequest
    // gives then. Nothing otherwise. Never touches the store, so an event thread may call it:
    // the menu a rush of phones reads goes out without a turn on a store worker.
    std::optional<ApiReply> AnswerFromMemory(const ApiRequest& request);
    const WaiterContext& context() const { return ctx_; }
    // Whether the command writes to the store on its way to the answer (an order, a login, a
    // log-out): such commands queue for the store's writers, the others only read.
    static bool WritesToStore(const ApiRequest& request);
    // The answer to a command that could not get to the store in time: nothing was done, and the
    // phone may send the same again ("retry" "1").
    static ApiReply StoreBusy();
    DeferredWrites& deferredWrites() { return deferred_; }

private:
    WaiterContext ctx_;
    LoginThrottle throttle_;
    MenuCache menu_;
    SessionCache sessions_;
    DeferredWrites deferred_;
};

}  // namespace tolka::waiter
