/*
 * Answers the waiter phone app's commands. HandleApiRequest builds a short-lived Commands object
 * for each request over the store's connection. It checks the caller's session unless the command
 * is exactly "loginUser", dispatches on the lower-cased cmd, and turns exceptions into error
 * answers. Shared state lives in objects passed in: LoginThrottle counts failed logins per
 * name-and-address and per address. SessionCache and MenuCache keep recent session checks and
 * goods answers for menuCacheMs, and DeferredWrites moves session touches and picture choices off
 * the request's path. AnswerFromMemory can send a cached goods answer without touching the store.
 */
#include "waiter/WaiterApi.h"

#include "cardreader/CardReader.h"
#include "common/Cipher.h"
#include "common/ErrorLog.h"
#include "common/Jalali.h"
#include "common/TextFold.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "waiter/WaiterJson.h"
#include "waiter/WaiterOrder.h"
#include "waiter/WaiterPictures.h"
#include "waiter/WaiterSessions.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QUrl>
#include <atomic>
#include <cmath>
#include <optional>
#include <rapidjson/document.h>
#include <stdexcept>

namespace tolka::waiter {

namespace {

// Messages shown to the phone in its own language; each goes out through Error as a status-200
// reply with an error body.
const QString kWaiterUnknown = QStringLiteral("گارسون شناسایی نشد");
const QString kWaiterDisabled = QStringLiteral("حساب کاربری شما غیرفعال شده است");
const QString kBadLogin = QStringLiteral("حساب کاربری و یا کلمه عبور صحیح نمی باشد");
const QString kNoGroups = QStringLiteral("گروه کالاها خالی است");
const QString kNoGoods = QStringLiteral("کالاها خالی است");
const QString kNoOrders = QStringLiteral("لیست سفارشات خالی می باشد");
const QString kNoEditRight = QStringLiteral("شما سطح دسترسی لازم جهت ویرایش فاکتور را ندارید");
const QString kFactorDeleted = QStringLiteral("فاکتور فوق از سیستم حذف شده است!");
const QString kNoLines = QStringLiteral("لیست کالاها در فاکتور خالی است!");
const QString kNoCardReader = QStringLiteral("حساب شما به دستگاه کارتخوان متصل نمی باشد");
const QString kBadPrice = QStringLiteral("مبلغ ارسالی صحیح نمی باشد");
const QString kEmptyBasket = QStringLiteral("سبد سفارش خالی است");
// A reader without an address or a bank's request to send: nothing can go to it.
const QString kReaderNotSet = QStringLiteral("دستگاه کارتخوان شما تنظیم نشده است و مبلغ به آن ارسال نشد");
const QString kReaderBusy = QStringLiteral("دستگاه کارتخوان در حال انجام تراکنش دیگری است، لطفا چند لحظه بعد مجددا تلاش نمایید");

// Process-wide; each WaiterApi reads it through its context's taxSwitch unless the context
// supplies its own.
std::atomic<bool> g_taxSwitch{true};

// The waiter of the request, as the check before every command found it.
struct Waiter {
    qint64 id = 0;
    QString dispName;
    // Defaults to allowing edits; checkWaiter overwrites it from the session, and 0 refuses
    // oneOrder.
    int editFactor = 1;
    // 0 means no card reader; checkWaiter also sets it to 0 when the reader's row is gone.
    qint64 posId = 0;
    QString posName;  // encoded
};

// A query parameter read as a 64-bit integer, 0 when missing or not a number.
qint64 ParamInt(const QString& text) {
    bool ok = false;
    // Surrounding spaces are allowed, but text like "12a" or a value that overflows gives 0, the
    // same as a missing parameter.
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// Percent escapes are undone as UTF-8; a plus sign is left as it is.
QString Decoded(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

// Every answer, errors included, goes out with status 200; only the body tells success from
// failure.
ApiReply Reply(std::string body) { return {200, std::move(body)}; }
ApiReply Error(const QString& msg) { return Reply(ErrorAnswer(msg)); }

// The price of goods as the phone shows it (the same function prices an order).
qint64 WaiterPrice(qint64 price, double discountPercent, double taxPercent) {
    // A percent of 0 or below is passed as 0, so a negative stored discount or tax never changes
    // the price.
    return WaiterUnitPrice(price, discountPercent > 0 ? PercentMicro(discountPercent) : 0,
                           taxPercent > 0 ? PercentMicro(taxPercent) : 0);
}

QString PercentSuffix(double percent) { return QStringLiteral(" (") + GeneralNumber(percent) + QStringLiteral("%)"); }

// The goods answer of a group as the menu cache keeps it: by group, tax switch and tax percent.
QString MenuKey(qint64 catId, bool taxSwitch, const SettingsValues& s) {
    // The tax switch and tax percent are part of the key, so a changed setting misses the cache
    // instead of serving old prices.
    return QStringLiteral("%1|%2|%3").arg(catId).arg(taxSwitch).arg(PercentMicro(s.TaxPercent));
}

}  // namespace

// The first parameter with the name wins; a missing one yields a null QString, which compares
// equal to an empty string.
QString ApiRequest::param(const QString& name) const {
    for (const auto& p : params)
        if (p.first == name) return p.second;
    return {};
}

bool WaiterTaxSwitch() { return g_taxSwitch.load(); }
void SetWaiterTaxSwitch(bool on) { g_taxSwitch = on; }
// Any stored value other than 1 turns tax off; a missing key defaults to 1, which keeps it on.
void LoadWaiterTaxSwitch() { g_taxSwitch = ReadConfigInt(QStringLiteral("checkTax"), 1) == 1; }

QString LoginThrottle::pairKey(const QString& user, const QString& address) {
    // One record per name-and-address pair, so the same name tried from another address has its
    // own count.
    return user + QLatin1Char('\n') + address;
}

bool LoginThrottle::locked(const QString& user, const QString& address, qint64 nowMs) {
    QMutexLocker l(&lock_);
    const auto name = names_.constFind(pairKey(user, address));
    // A name lock needs both enough failures and an unexpired time. An address lock needs only the
    // time, because countAddress resets the address's failures when it sets the lock.
    if (name != names_.constEnd() && name->failures >= kLoginFailures && nowMs < name->lockedUntil) return true;
    const auto from = addresses_.constFind(address);
    return from != addresses_.constEnd() && nowMs < from->lockedUntil;
}

LoginThrottle::State* LoginThrottle::track(QHash<QString, State>& table, const QString& key, qint64 nowMs) {
    auto it = table.find(key);
    if (it != table.end()) return &it.value();
    if (table.size() >= kMaxEntries) {
        // Room from the oldest failure that holds no lock; a table of locks only takes no one new.
        auto victim = table.end();
        for (auto e = table.begin(); e != table.end(); ++e)
            if (e->lockedUntil <= nowMs && (victim == table.end() || e->last < victim->last)) victim = e;
        // When every entry still holds a lock, nothing is tracked and this failure goes uncounted;
        // no lock is freed to make room.
        if (victim == table.end()) return nullptr;
        table.erase(victim);
    }
    // A new State starts from its defaults; callers set its times themselves.
    return &table.insert(key, State{}).value();
}

void LoginThrottle::countAddress(const QString& address, qint64 nowMs) {
    if (State* a = track(addresses_, address, nowMs)) {
        // A new window opens once kAddressWindowMs has passed since its first failure, so failures
        // spread thinly over time never add up to a lock.
        if (a->failures == 0 || nowMs - a->first > kAddressWindowMs) {
            a->failures = 0;
            a->first = nowMs;
        }
        a->last = nowMs;
        // Reaching kAddressFailures within one window locks the address for kLoginLockMs, and
        // counting starts again from zero.
        if (++a->failures >= kAddressFailures) {
            a->lockedUntil = nowMs + kLoginLockMs;
            a->failures = 0;
        }
    }
}

void LoginThrottle::failed(const QString& user, const QString& address, qint64 nowMs) {
    QMutexLocker l(&lock_);
    if (State* s = track(names_, pairKey(user, address), nowMs)) {
        s->last = nowMs;
        // Name failures have no window and are never lowered here. Past the limit, each further
        // failure renews the lock until succeeded removes the record or it is evicted.
        if (++s->failures >= kLoginFailures) s->lockedUntil = nowMs + kLoginLockMs;
    }
    // Every failure also counts against the address, so guessing across many names is held back as
    // well.
    countAddress(address, nowMs);
}

void LoginThrottle::refused(const QString& address, qint64 nowMs) {
    QMutexLocker l(&lock_);
    countAddress(address, nowMs);
}

void LoginThrottle::succeeded(const QString& user, const QString& address) {
    QMutexLocker l(&lock_);
    // Only this name's record is cleared; the address's failures stay.
    names_.remove(pairKey(user, address));
}

std::shared_ptr<const std::string> MenuCache::find(const QString& key, qint64 nowMs, int maxAgeMs) {
    QMutexLocker l(&lock_);
    const auto it = entries_.constFind(key);
    // An entry older than maxAgeMs, or stamped later than nowMs, is a miss. Expired entries stay
    // in the map until store clears it.
    if (it == entries_.constEnd() || nowMs - it->at >= maxAgeMs || nowMs < it->at) return nullptr;
    return it->body;
}

void MenuCache::store(const QString& key, qint64 nowMs, std::shared_ptr<const std::string> body) {
    QMutexLocker l(&lock_);
    // Above 1000 entries the whole map is dropped instead of evicting entries one by one.
    if (entries_.size() > 1000) entries_.clear();  // group ids are few; anything else is noise
    entries_.insert(key, {nowMs, std::move(body)});
}

std::optional<SessionCheck> SessionCache::find(const QString& tokenHash, qint64 nowMs, int maxAgeMs) {
    QMutexLocker l(&lock_);
    const auto it = entries_.constFind(tokenHash);
    // Same age rules as MenuCache::find.
    if (it == entries_.constEnd() || nowMs - it->at >= maxAgeMs || nowMs < it->at) return std::nullopt;
    return it->check;
}

void SessionCache::store(const QString& tokenHash, qint64 nowMs, const SessionCheck& check) {
    QMutexLocker l(&lock_);
    if (entries_.size() > 1000) entries_.clear();  // a shop has a few dozen phones; anything else is noise
    entries_.insert(tokenHash, {nowMs, check});
}

void SessionCache::forget(const QString& tokenHash) {
    QMutexLocker l(&lock_);
    entries_.remove(tokenHash);
}

DeferredWrites::DeferredWrites() : thread_(std::make_unique<Workers>("waiter-later", 1)) {}

DeferredWrites::~DeferredWrites() { thread_.reset(); }

void DeferredWrites::post(const QString& key, std::function<void(const QSqlDatabase&)> write) {
    {
        QMutexLocker l(&lock_);
        // A write already pending under the same key is not queued again, e.g. a second touch of
        // one session before the first has run.
        if (pending_.contains(key)) return;
        pending_.insert(key);
    }
    const bool queued = thread_->post([this, key, write = std::move(write)] {
        try {
            write(Db());
        } catch (const DbError& e) {
            WriteErrorLog(QStringLiteral("WaiterServer> ") + e.text());
        }
        // The key is released after the write, whether it succeeded or threw a DbError, so a later
        // post can queue it again.
        QMutexLocker l(&lock_);
        pending_.remove(key);
    });
    // If the worker does not take the job, the key is released at once so later posts under it are
    // not ignored.
    if (!queued) {
        QMutexLocker l(&lock_);
        pending_.remove(key);
    }
}

bool DeferredWrites::waitIdle(int timeoutMs) { return thread_->waitIdle(timeoutMs); }

bool WaiterApi::WritesToStore(const ApiRequest& request) {
    const QString name = request.param(QStringLiteral("cmd")).toLower();
    // Compared in lower case, so any spelling of these three commands counts as a write to the
    // store.
    return name == QLatin1String("sendbasket") || name == QLatin1String("loginuser") || name == QLatin1String("logoutuser");
}

ApiReply WaiterApi::StoreBusy() { return Reply(StoreBusyAnswer()); }

WaiterApi::WaiterApi(WaiterContext context) : ctx_(std::move(context)) {
    // Each part the context left empty is filled with the real source, so a context needs to
    // supply only what it wants to replace.
    if (!ctx_.now) ctx_.now = [] { return QDateTime::currentDateTime(); };
    if (!ctx_.settings) ctx_.settings = [] { return Settings().snapshot(); };
    if (!ctx_.taxSwitch) ctx_.taxSwitch = [] { return WaiterTaxSwitch(); };
    if (!ctx_.monotonicMs) {
        // The timer is shared by copies of the lambda and gives the monotonic times that the
        // throttle and both caches compare.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        ctx_.monotonicMs = [timer] { return timer->elapsed(); };
    }
    if (!ctx_.hooks.sendPrice) ctx_.hooks.sendPrice = [](qint64 posId, qint64 price) {
        return cardreader::sendPriceToPosDevice(posId, price);
    };
}

namespace {

class Commands {
public:
    Commands(const WaiterContext& ctx, LoginThrottle& throttle, MenuCache& menu, SessionCache& sessions,
             DeferredWrites& deferred, const QSqlDatabase& db)
        : ctx_(ctx), throttle_(throttle), menu_(menu), sessions_(sessions), deferred_(deferred), db_(db), now_(ctx.now()) {}

    // The check before every command but "loginUser": the waiter is the session's.
    std::optional<ApiReply> checkWaiter(const ApiRequest& req, qint64 gId) {
        token_ = TokenFromAuthorization(req.authorization);
        const QString hash = TokenHash(token_);
        const qint64 nowMs = ctx_.monotonicMs();
        std::optional<SessionCheck> cached =
            ctx_.menuCacheMs > 0 ? sessions_.find(hash, nowMs, ctx_.menuCacheMs) : std::nullopt;
        const SessionCheck c = cached ? *cached : CheckSession(db_, token_, now_.date());
        if (!cached && ctx_.menuCacheMs > 0 && c.state == SessionState::Valid) sessions_.store(hash, nowMs, c);
        if (!cached && c.touchDue) {
            const QDate today = now_.date();
            // The last-use date is written off the request's path, keyed by the token hash, so
            // repeated requests queue it only once while it is pending.
            deferred_.post(QStringLiteral("touch ") + hash, [hash, today](const QSqlDatabase& db) { TouchSession(db, hash, today); });
        }
        // An unknown session and a gId that is not the session's waiter get the same answer.
        if (c.state == SessionState::Unknown || c.waiter.garsonId != gId) return Error(kWaiterUnknown);
        if (c.state == SessionState::Disabled) return Error(kWaiterDisabled);
        w_.id = c.waiter.garsonId;
        w_.dispName = c.waiter.dispName;
        w_.editFactor = c.waiter.editFactor;
        w_.posId = c.waiter.posId;
        if (w_.posId > 0) {
            const QVariant name = OneValue(db_, QStringLiteral("select PBnk_DispName from PosBank where ID=:ID"),
                                           {{"ID", w_.posId}});
            // The reader's display name goes out encoded. If the reader's row no longer exists,
            // posId is set to 0, as if no reader were set.
            if (name.isValid()) w_.posName = QString::fromLatin1(EncodedText(TextOf(name)));
            else w_.posId = 0;
        }
        return std::nullopt;
    }

    ApiReply loginUser(const ApiRequest& req) {
        const QString un = Decoded(req.param(QStringLiteral("un")));
        const QString pw = Decoded(req.param(QStringLiteral("pw")));
        // The name as a phone's keyboard spells it ("علي" for "علی", ZWNJ or a space) is the same
        // name, and shares its lock; the password is compared exactly.
        const QString name = Folded(un, FoldKind::UserName);
        // Lower-casing on top of folding makes the throttle key ignore case as well; the lookup
        // below compares the folded form only.
        const QString user = name.toLower();
        // Locked for this name from this address, or this address for every name; the try counts
        // for the address, so a phone that guesses on stays held back.
        if (throttle_.locked(user, req.peer, ctx_.monotonicMs())) {
            throttle_.refused(req.peer, ctx_.monotonicMs());
            return Error(kBadLogin);
        }
        // Waiters are few: every stored name is folded here. The stored password is enciphered
        // with the stored name.
        QSqlQuery q = Exec(db_, QStringLiteral("select id,unactive,pw,un from Garsons"));
        int rows = 0;
        qint64 id = 0, unactive = 0;
        QString stored;
        while (q.next()) {
            const QString storedName = TextOf(q.value(3));
            if (Folded(storedName, FoldKind::UserName) != name) continue;
            const QString storedPw = TextOf(q.value(2));
            // The given password is enciphered together with the stored name and compared with the
            // stored cipher text; no stored password is deciphered.
            if (storedPw != EncipherText(storedName + pw, WaiterCipherKey())) continue;
            // Two stored names that fold alike and accept the same password count as a failed
            // login, not a choice between them.
            if (++rows > 1) break;
            id = IntOf(q.value(0));
            unactive = IntOf(q.value(1));
            stored = storedPw;
        }
        q.finish();
        if (rows != 1) {
            throttle_.failed(user, req.peer, ctx_.monotonicMs());
            return Error(kBadLogin);
        }
        // The throttle is cleared before the disabled check, so a disabled waiter who types the
        // right password is not locked out for retrying.
        throttle_.succeeded(user, req.peer);
        if (unactive == 1) return Error(kWaiterDisabled);
        // The session is issued with the stored cipher text, never the plain password.
        const QString token = IssueSession(db_, id, stored, now_.date());
        JsonWriter w;
        w.beginObject()
            .key("result").text(QByteArray("1"))
            .key("msg").text(QByteArray("Login Successfully"))
            .key("gId").text(QString::number(id))
            .key("token").text(token)
            .endObject();
        return Reply(SpacedAfterResult(w.take()));
    }

    ApiReply logoutUser() {
        // The cached check is dropped first, so the token stops working at once rather than after
        // up to menuCacheMs.
        sessions_.forget(TokenHash(token_));
        EndSession(db_, token_);
        JsonWriter w;
        w.beginObject().key("result").text(QByteArray("1")).key("msg").text(QByteArray()).endObject();
        return Reply(SpacedAfterResult(w.take()));
    }

    ApiReply viewShop() {
        QString shopName;
        qint64 tolkaId = 0;
        {
            // Only the first Settings row is read; with none, the shop name stays empty and
            // tolkaId stays 0.
            Statement s(db_, QStringLiteral("select shopName,tolkaId from Settings"));
            if (s.next()) {
                shopName = s.textAt(0);
                tolkaId = s.intAt(1);
            }
        }
        struct Group {
            qint64 id;
            QString name, catId;
        };
        QList<Group> groups;
        {
            QSqlQuery q = Exec(db_, QStringLiteral("select ID,STFD_Name,STFD_CatID,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP from "
                                                   "StuffDetails where STFD_Typ = 8 and STFD_MainGRP = -1 and STFD_Sec1GRP = -1"));
            while (q.next()) groups.append({IntOf(q.value(0)), q.value(1).toString(), q.value(2).toString()});
        }
        if (groups.isEmpty()) return Error(kNoGroups);
        JsonWriter w;
        w.beginObject()
            .key("result").text(QByteArray("1"))
            .key("SHName").encoded(shopName)
            .key("SHTitle").encoded(w_.dispName)
            .key("tolkaId").text(QString::number(tolkaId))
            .key("gPosId").text(QString::number(w_.posId))
            .key("posName").text(w_.posName)
            .key("CatNames").beginArray();
        for (const Group& g : groups) {
            w.beginObject()
                .key("ID").number(g.id)
                .key("CatName").encoded(g.name)
                .key("imgId").text(categoryImage(g.id, g.name, g.catId))
                .endObject();
        }
        w.endArray().endObject();
        return Reply(w.take());
    }

    // The group's picture; a new choice is remembered off the request's path.
    QString categoryImage(qint64 groupId, const QString& name, const QString& storedId) {
        const CategoryImage found = FindCategoryImage(db_, name, storedId);
        if (found.remember)
            deferred_.post(QStringLiteral("picture %1").arg(groupId), [groupId, id = found.id](const QSqlDatabase& db) {
                RememberCategoryImage(db, groupId, id);
            });
        return found.id;
    }

    ApiReply viewStuff(const ApiRequest& req) {
        const QString text = req.param(QStringLiteral("catId"));
        bool ok = false;
        const qint64 catId = text.toLongLong(&ok);
        // Unlike gId, a bad catId is an error: the thrown message reaches the phone after
        // "Operation Failed!" through HandleApiRequest.
        if (!ok) throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
        const SettingsValues s = ctx_.settings();
        const bool taxSwitch = ctx_.taxSwitch();
        // "fresh" 1: the goods as the store holds them now (after an order refused for a change).
        if (ctx_.menuCacheMs <= 0 || req.param(QStringLiteral("fresh")) == QLatin1String("1"))
            return Reply(goods(catId, s, taxSwitch));
        const QString key = MenuKey(catId, taxSwitch, s);
        const qint64 nowMs = ctx_.monotonicMs();
        // On a hit the stored body is returned. On a miss the freshly built body is stored even
        // when it is an error answer, so an unknown or empty group is cached too.
        if (auto body = menu_.find(key, nowMs, ctx_.menuCacheMs)) return Reply(*body);
        auto body = std::make_shared<const std::string>(goods(catId, s, taxSwitch));
        menu_.store(key, nowMs, body);
        return Reply(*body);
    }

    // The goods of group `catId` as the phone shows them.
    std::string goods(qint64 catId, const SettingsValues& s, bool taxSwitch) {
        QString groupName;
        {
            const QVariant name = OneValue(db_, QStringLiteral("select STFD_Name from StuffDetails where ID=:ID"), {{"ID", catId}});
            // An unknown group is answered with the empty-groups message rather than an exception.
            if (!name.isValid()) return ErrorAnswer(kNoGroups);
            groupName = TextOf(name);
        }
        const QByteArray encodedGroup = EncodedText(groupName);
        Statement q(db_, QStringLiteral("select ID,STF_Name,STF_SalePrice,STF_FarsiDes,STF_BarcodePerc,STF_WithoutTax "
                                        "from Stuff where STF_GRP=:STF_GRP"));
        q.bind(1, catId);
        JsonWriter w;
        w.beginArray();
        int rows = 0;
        while (q.next()) {
            ++rows;
            const qint64 salePrice = StoredPrice(q.valueAt(2));
            const double d = q.realAt(4);
            // Tax applies only when the switch is on and the item's STF_WithoutTax is not 1;
            // otherwise the item carries 0.
            const double r = (q.intAt(5) != 1 && taxSwitch) ? static_cast<double>(s.TaxPercent) : 0.0;
            const QString name = q.textAt(1);
            w.beginObject()
                .key("ID").number(q.intAt(0))
                .key("CatID").number(catId)
                .key("CatName").text(encodedGroup)
                .key("SName").encoded(d > 0 ? name + PercentSuffix(d) : name)
                .key("SPPrice").number(salePrice)
                .key("SPrice").number(WaiterPrice(salePrice, d, r))
                .key("SDis").text(GeneralNumber(d))
                .key("STax").text(GeneralNumber(r))
                .key("SDes").encoded(q.textAt(3))
                .endObject();
        }
        // An empty group gives an error answer, and the array already opened is abandoned.
        if (rows == 0) return ErrorAnswer(kNoGoods);
        w.endArray();
        return w.take();
    }

    ApiReply viewFactors(const ApiRequest& req) {
        const qint64 id = ParamInt(req.param(QStringLiteral("id")));
        // A missing or non-numeric id lists recent orders; any other id opens that one order.
        return id != 0 ? oneOrder(id) : recentOrders();
    }

    ApiReply recentOrders() {
        const QString today = JalaliDateText(now_.date());
        // The range runs from the date JalaliStepDays derives from today up to today, compared as
        // text on FC_DateStr; rows with updStatus 3 are left out.
        const QString from = JalaliStepDays(today, 1, false);
        QSqlQuery q = Prepare(db_, QStringLiteral(
            "select ID,FC_FactorNo,FC_DateCreated,FC_TimeCreated,FC_Des,FC_PosSum,FC_NaghdSum,FC_TableNo,FC_Mobile,"
            "FC_NameFamily,FC_FishNo,FC_SumPrice from Factor where FC_GarsonID=:FC_GarsonID and FC_DateStr>=:fromdate "
            "and FC_DateStr<=:todate and updStatus <> 3 ORDER BY ID DESC"));
        q.setForwardOnly(true);
        q.bindValue(QStringLiteral(":FC_GarsonID"), w_.id);
        q.bindValue(QStringLiteral(":fromdate"), from);
        q.bindValue(QStringLiteral(":todate"), today);
        ExecPrepared(q);
        JsonWriter w;
        w.beginArray();
        int rows = 0;
        while (q.next()) {
            ++rows;
            const qint64 price = IntOf(q.value(11));
            w.beginObject()
                .key("ID").number(IntOf(q.value(0)))
                .key("DateStr").text(q.value(3).toString() + QLatin1Char(' ') + q.value(2).toString())
                .key("Pos").number(IntOf(q.value(5)))
                .key("Cash").number(IntOf(q.value(6)))
                .key("NameFamily").encoded(q.value(9).toString())
                .key("Mobile").text(q.value(8).toString())
                .key("BillNo").number(IntOf(q.value(10)))
                .key("FactorNo").number(IntOf(q.value(1)))
                .key("Price").number(price)
                .key("Des").encoded(q.value(4).toString())
                .key("Price").number(price)
                .key("TableNo").text(q.value(7).toString())
                .endObject();
        }
        if (rows == 0) return Error(kNoOrders);
        w.endArray();
        return Reply(w.take());
    }

    ApiReply oneOrder(qint64 id) {
        // A waiter without edit right cannot open a single order, though the recent list stays
        // open to them.
        if (w_.editFactor == 0) return Error(kNoEditRight);
        // Only this waiter's orders of the waiter channel: never a desk sale or another's order.
        QSqlQuery f = Exec(db_, QStringLiteral("select ID,FC_Des,FC_PosSum,FC_NaghdSum,FC_TableNo,FC_CustCount,FC_Mobile,"
                                               "FC_NameFamily,FC_FishNo,posBackNo from Factor where ID=:ID and updStatus <> 3 "
                                               "and factorSaveTyp=2 and FC_GarsonID=:g"),
                           {{"ID", id}, {"g", w_.id}});
        // A missing order, a deleted one, a desk sale and another waiter's order all get the same
        // deleted-order message.
        if (!f.next()) return Error(kFactorDeleted);
        JsonWriter w;
        w.beginArray().beginObject().key("factorId").number(id).key("tableNo");
        // The table number is stored as text and written bare: only a number may go out so.
        bool numeric = false;
        const double table = f.value(4).toString().trimmed().toDouble(&numeric);
        // A table that is not a finite number, e.g. "A3", goes out as 0.
        w.general(numeric && std::isfinite(table) ? table : 0.0);
        w.key("tableCount").number(IntOf(f.value(5)))
            .key("orderDes").encoded(f.value(1).toString())
            .key("custName").encoded(f.value(7).toString())
            .key("custMobile").text(f.value(6).toString())
            .key("cash").number(IntOf(f.value(3)))
            .key("pos").number(IntOf(f.value(2)))
            .key("bill").number(IntOf(f.value(8)))
            .key("posBackNo").text(f.value(9).toString())
            .endObject();
        f.finish();

        // Every line of the factor, also of goods removed from the menu since: their name is no
        // longer known, their price is the stored one, and "removed" marks them.
        QSqlQuery q = Exec(db_, QStringLiteral(
            "select StuffList.StuffID,StuffList.FinalCount,StuffList.UnitPrice,StuffList.TaxVal,StuffList.PercDiscount,"
            "Stuff.STF_Name,Stuff.ID from StuffList left join Stuff on StuffList.StuffID = Stuff.ID "
            "where StuffList.FactorID=:ID order by StuffList.ID"),
            {{"ID", id}});
        int rows = 0;
        while (q.next()) {
            ++rows;
            const qint64 unit = StoredPrice(q.value(2));
            const double tax = RealOf(q.value(3));
            const double dis = RealOf(q.value(4));
            const QString name = q.value(5).toString();
            // Stuff.ID is null only when the left join found no goods row, which is what marks a
            // removed line.
            const bool removed = q.value(6).isNull();
            w.beginObject()
                .key("stuffId").number(IntOf(q.value(0)))
                .key("count").number(static_cast<qint64>(std::nearbyint(RealOf(q.value(1)))))
                .key("name").encoded(dis > 0 ? name + PercentSuffix(dis) : name)
                .key("pprice").number(unit)
                .key("price").number(WaiterPrice(unit, dis, tax))
                .key("dis").general(dis)
                .key("tax").general(tax);
            if (removed) w.key("removed").number(1);
            w.endObject();
        }
        if (rows == 0) return Error(kNoLines);
        w.endArray();
        return Reply(w.take());
    }

    // The amount goes to the reader only when it is above 0 and within the order the phone holds
    // (the body, as for "sendBasket"), priced by the server; the reader takes one request at a time.
    ApiReply sendPriceToPosDevice(const ApiRequest& req) {
        if (w_.posId == 0) return Error(kNoCardReader);
        const qint64 price = ParamInt(req.param(QStringLiteral("price")));
        if (price <= 0) return Error(kBadPrice);
        rapidjson::Document inner;
        const rapidjson::Value* order = parseOrder(req.body, inner);
        const std::optional<qint64> total = order ? PricedOrderTotal(*order, orderEnv()) : std::nullopt;
        // An amount above the server's total is refused; a smaller one passes, e.g. 40,000 of a
        // 100,000 order.
        if (!total || price > *total) return Error(kBadPrice);
        // "Sent" only when there is a request to send: a reader with no address, no bank or no
        // bank's request is told as such, not answered as if the amount went out.
        if (!cardreader::BuildCardReaderRequest(db_, w_.posId, price)) return Error(kReaderNotSet);
        // A false from the hook is answered as the reader being busy with another transaction.
        if (ctx_.hooks.sendPrice && !ctx_.hooks.sendPrice(w_.posId, price)) return Error(kReaderBusy);
        JsonWriter w;
        w.beginObject().key("result").text(QByteArray("1")).key("posBackNo").text(QByteArray()).endObject();
        return Reply(SpacedAfterResult(w.take()));
    }

    // The order array of a body: the array itself, or the app's JSON string holding its text.
    const rapidjson::Value* parseOrder(const QByteArray& body, rapidjson::Document& inner) {
        // Iterative: a body of nested brackets cannot exhaust the stack.
        doc_.Parse<rapidjson::kParseIterativeFlag>(body.constData(), static_cast<size_t>(body.size()));
        if (doc_.HasParseError()) return nullptr;
        // Any JSON that is not a string is returned as it is; sendBasket checks that it is an
        // array.
        if (!doc_.IsString()) return &doc_;
        // A string body is parsed a second time as JSON text into inner, which the caller keeps
        // alive as long as it uses the returned pointer.
        inner.Parse<rapidjson::kParseIterativeFlag>(doc_.GetString(), doc_.GetStringLength());
        return inner.HasParseError() ? nullptr : &inner;
    }

    OrderEnv orderEnv() const {
        OrderEnv env;
        env.settings = ctx_.settings();
        // The order's date and time come from now_, the same moment the session was checked
        // against.
        env.clock = {JalaliDateText(now_.date()), TimeText(now_.time())};
        env.taxSwitch = ctx_.taxSwitch();
        env.sessionGarsonId = w_.id;
        env.printFactor = ctx_.hooks.printFactor;
        env.startUpload = ctx_.hooks.startUpload;
        return env;
    }

    ApiReply sendBasket(const ApiRequest& req) {
        rapidjson::Document inner;
        const rapidjson::Value* order = parseOrder(req.body, inner);
        // At least two elements are required; an array of one element or none is answered as an
        // empty basket.
        if (!order || !order->IsArray() || order->Size() <= 1) return Error(kEmptyBasket);
        return Reply(saveFactorGarson(*order, w_.editFactor, w_.posId, orderEnv()));
    }

private:
    // These references live only as long as the Commands object, which HandleApiRequest keeps on
    // its stack for a single request.
    const WaiterContext& ctx_;
    LoginThrottle& throttle_;
    MenuCache& menu_;
    SessionCache& sessions_;
    DeferredWrites& deferred_;
    QSqlDatabase db_;
    QDateTime now_;
    QString token_;
    Waiter w_;
    // A member rather than a local, so the parsed body outlives parseOrder's return.
    rapidjson::Document doc_;
};

}  // namespace

std::optional<ApiReply> WaiterApi::AnswerFromMemory(const ApiRequest& req) {
    // Any request it cannot answer alone returns nullopt and goes on to HandleApiRequest.
    if (ctx_.menuCacheMs <= 0) return std::nullopt;
    // The same command HandleApiRequest would run: any spelling of "viewStuff" (not "loginUser").
    if (req.param(QStringLiteral("cmd")).toLower() != QLatin1String("viewstuff")) return std::nullopt;
    if (req.param(QStringLiteral("fresh")) == QLatin1String("1")) return std::nullopt;
    bool ok = false;
    const qint64 catId = req.param(QStringLiteral("catId")).toLongLong(&ok);
    // A bad catId is left for HandleApiRequest to report.
    if (!ok) return std::nullopt;
    try {
        const qint64 nowMs = ctx_.monotonicMs();
        // Only a session found valid in the last moment; any other answer is the store's to give.
        const std::optional<SessionCheck> c =
            sessions_.find(TokenHash(TokenFromAuthorization(req.authorization)), nowMs, ctx_.menuCacheMs);
        // Same gId rule as checkWaiter; a missing or non-numeric gId becomes 0.
        if (!c || c->state != SessionState::Valid || c->waiter.garsonId != ParamInt(req.param(QStringLiteral("gId"))))
            return std::nullopt;
        const std::shared_ptr<const std::string> body =
            menu_.find(MenuKey(catId, ctx_.taxSwitch(), ctx_.settings()), nowMs, ctx_.menuCacheMs);
        if (!body) return std::nullopt;
        return Reply(*body);
    } catch (const std::exception&) {
        return std::nullopt;  // the worker answers it, and says what is wrong
    }
}

ApiReply WaiterApi::HandleApiRequest(const ApiRequest& req) {
    const QString cmd = req.param(QStringLiteral("cmd"));
    const qint64 gId = ParamInt(req.param(QStringLiteral("gId")));
    try {
        // A fresh Commands object per request, so a previous request's waiter, token or parsed
        // body never carries over.
        Commands c(ctx_, throttle_, menu_, sessions_, deferred_, Db());
        // Exactly "loginUser" skips the check; any other spelling is checked first.
        if (cmd != QLatin1String("loginUser"))
            if (auto refused = c.checkWaiter(req, gId)) return *refused;
        const QString name = cmd.toLower();
        if (name == QLatin1String("loginuser")) return c.loginUser(req);
        if (name == QLatin1String("viewshop")) return c.viewShop();
        if (name == QLatin1String("viewstuff")) return c.viewStuff(req);
        if (name == QLatin1String("sendbasket")) return c.sendBasket(req);
        if (name == QLatin1String("viewfactors")) return c.viewFactors(req);
        if (name == QLatin1String("sendpricetoposdevice")) return c.sendPriceToPosDevice(req);
        if (name == QLatin1String("logoutuser")) return c.logoutUser();
        return Error(QStringLiteral("Unknown command"));
    } catch (const DbError& e) {
        // Another writer held the store past its deadline (a login, a log-out): say so.
        if (IsStoreBusy(e)) return StoreBusy();
        return Error(QStringLiteral("Operation Failed! ") + e.text());
    } catch (const std::exception& e) {
        // Other exceptions, such as viewStuff's bad catId, send their message after "Operation
        // Failed!".
        return Error(QStringLiteral("Operation Failed! ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace tolka::waiter
