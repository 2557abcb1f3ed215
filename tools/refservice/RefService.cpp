/*
 * Serves an HTTP imitation of the account service on its own listener thread and lets the owner
 * steer and inspect it. Every GET and POST reaches Impl::handle, which records the request,
 * applies the first matching queued fault, checks in strict mode whether the request would be
 * refused, and then routes by path to the API commands, the captcha, the goods and customer lists,
 * document upload, the web page, pictures and the update files. Documents and demo data live in
 * SQLite behind dbLock; sessions, captchas, faults, recorded requests and settings live behind
 * lock. start() opens the store and binds the port before any request is served, and stop() wakes
 * held requests and joins the listener.
 */
#include "RefService.h"

#include "DemoData.h"
#include "DraftPage.h"
#include "RequestRules.h"
#include "Pictures.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <optional>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <thread>

namespace tolka::refservice {

namespace {

// The oldest recorded request is dropped once 5000 are kept, so long runs keep bounded memory.
constexpr int kMaxRecordedRequests = 5000;
const char* const kJson = "application/json; charset=UTF-8";

// QString::toStdString and fromStdString both use UTF-8, so these two convert without loss.
std::string Utf8(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A one-object answer in the service's usual shape: an array holding the object.
std::string AnswerArray(std::initializer_list<std::pair<const char*, QString>> members) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.StartArray();
    w.StartObject();
    // Every member is written as a JSON string, so flags and numbers arrive quoted, as in
    // "result":"1".
    for (const auto& [k, v] : members) {
        w.Key(k);
        const QByteArray b = v.toUtf8();
        w.String(b.constData(), static_cast<rapidjson::SizeType>(b.size()));
    }
    w.EndObject();
    w.EndArray();
    return buf.GetString();
}

// Yields [{"result":"0","error":<error>}], the shape every refused or failed call answers with.
std::string Failure(const QString& error) { return AnswerArray({{"result", QStringLiteral("0")}, {"error", error}}); }

// Persian and Arabic-Indic digits read as the ASCII ones: a cashier's keyboard may type either.
QString AsciiDigits(QString s) {
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9) c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
    }
    return s;
}

// Id128 gives 32 hex digits with no braces or hyphens.
QString NewSessionId() { return QUuid::createUuid().toString(QUuid::Id128); }

// Returns the value of the first PHPSESSID cookie (name matched case-insensitively; mid(10) skips
// "PHPSESSID="), or an empty string when there is none.
QString SessionFromCookie(const std::string& header) {
    for (const QString& part : Q(header).split(QLatin1Char(';'))) {
        const QString p = part.trimmed();
        if (p.startsWith(QLatin1String("PHPSESSID="), Qt::CaseInsensitive)) return p.mid(10).trimmed();
    }
    return {};
}

}  // namespace

struct RefService::Impl {
    Options opt;
    httplib::Server server;
    std::thread listener;
    // Set by stop() and polled by sleeps, content providers and hold waits, so no request stays
    // blocked after shutdown.
    std::atomic<bool> stopping{false};
    std::atomic<bool> up{false};
    int port = 0;

    sqlite3* db = nullptr;
    // Guards db; saveDoc takes lock while holding this one, so never take dbLock while holding
    // lock.
    mutable std::mutex dbLock;

    mutable std::mutex lock;  // everything below
    std::deque<Fault> faults;
    // Signalled when a request starts waiting (held grows) and when holds are released or the
    // service stops.
    std::condition_variable holdChanged;
    int held = 0;
    // Stays true until the next Hold or HoldPart fault is injected.
    bool holdReleased = false;
    QList<RecordedRequest> requests;
    QMap<QString, QString> captchas;  // session id -> code
    QSet<QString> sessions;
    AccountInfo account;
    AppSettings app;
    QByteArray updateZip;
    QByteArray updateSig;
    // A chunk size of zero or less sends the update archive in one piece.
    int paceChunk = 0;
    int pacePauseMs = 0;
    bool strict = true;
    bool mergeRepeated = true;
    QStringList refusals;
    QMap<QString, QByteArray> pages;  // test pages by path

    explicit Impl(Options o) : opt(std::move(o)) {}

    // ---- faults and recording ----------------------------------------------------------
    void record(const httplib::Request& req) {
        RecordedRequest r;
        r.method = Q(req.method);
        r.path = Q(req.path);
        const auto q = req.target.find('?');
        r.rawQuery = q == std::string::npos ? QString() : Q(req.target.substr(q + 1));
        for (const auto& [k, v] : req.params) r.params.insert(Q(k), Q(v));
        r.cookie = Q(req.get_header_value("Cookie"));
        r.userAgent = Q(req.get_header_value("User-Agent"));
        r.contentType = Q(req.get_header_value("Content-Type"));
        r.body = QByteArray::fromStdString(req.body);
        std::lock_guard l(lock);
        requests.append(std::move(r));
        if (requests.size() > kMaxRecordedRequests) requests.removeFirst();
    }

    // Returns the first queued fault whose path prefix and command match, an empty field matching
    // anything. A positive times counts down and the fault is erased when it reaches zero (times 2
    // serves two requests); zero or negative keeps it forever. The copy is taken before the erase,
    // which invalidates the iterator.
    std::optional<Fault> takeFault(const QString& path, const QString& command) {
        std::lock_guard l(lock);
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (!it->pathPrefix.isEmpty() && !path.startsWith(it->pathPrefix)) continue;
            if (!it->command.isEmpty() && it->command != command) continue;
            Fault f = *it;
            if (it->times > 0 && --it->times == 0) faults.erase(it);
            return f;
        }
        return std::nullopt;
    }

    // Sleeps in 5 ms steps, so stop() interrupts a long delay within a few milliseconds; zero or
    // negative returns at once.
    void sleepInterruptible(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // What the real service would refuse, with a log line saying why ("" when acceptable).
    QString refusal(const httplib::Request& req, const QString& path, const QString& command) {
        {
            std::lock_guard l(lock);
            if (!strict) return {};
        }
        // A request without a session gets "relogin" first, as from the service.
        const bool open = path == QLatin1String("/api") && (command == QLatin1String("getAppSett") ||
                                                              command == QLatin1String("loginUser"));
        // A session-bound request without a valid session is not counted as a refusal, so it
        // reaches its handler and gets "relogin" instead.
        if (!open && !validSession(req)) return {};
        const auto q = req.target.find('?');
        // The raw query text goes to the check, so its encoding is judged as sent, not as decoded
        // by the server.
        QString why = CheckRequestQuery(path, command, q == std::string::npos ? std::string() : req.target.substr(q + 1));
        // The document body is only checked when its query passed.
        if (why.isEmpty() && path == QLatin1String("/factors/new") && command == QLatin1String("saveDoc"))
            why = CheckDocumentBody(req.body);
        if (why.isEmpty()) return why;
        // The logged and kept reason reads like "POST /factors/new: <reason>".
        why = QStringLiteral("%1 %2: %3").arg(Q(req.method), path, why);
        fprintf(stderr, "tolka-refservice: refused %s\n", why.toUtf8().constData());
        std::lock_guard l(lock);
        refusals.append(why);
        return why;
    }

    // ---- sessions ------------------------------------------------------------------------
    bool validSession(const httplib::Request& req) {
        const QString sid = SessionFromCookie(req.get_header_value("Cookie"));
        std::lock_guard l(lock);
        return !sid.isEmpty() && sessions.contains(sid);
    }

    // ---- handlers ------------------------------------------------------------------------
    void handle(const httplib::Request& req, httplib::Response& res) {
        record(req);
        const QString path = Q(req.path);
        // A command comes from the cmd parameter, or from api on the pages that use that name.
        const QString command = Q(req.has_param("cmd") ? req.get_param_value("cmd") : req.get_param_value("api"));
        const std::optional<Fault> fault = takeFault(path, command);
        if (fault) {
            switch (fault->kind) {
            case FaultKind::Refuse:
                // Status 503 with an empty body.
                res.status = 503;
                return;
            case FaultKind::Relogin:
                res.set_content(Failure(QStringLiteral("relogin")), kJson);
                return;
            case FaultKind::InvalidJson:
                res.set_content("<html><body>Service temporarily unavailable</body></html>", "text/html");
                return;
            case FaultKind::NonUtf8:
                // "سلام کافه" in Windows-1256, as an older gateway would send it.
                res.set_content(std::string("[{\"result\":\"1\",\"error\":\"\",\"msg\":\"\xD3\xE1\xC7\xE3 \x98\xC7\xDD\xE5\"}]"),
                                "application/json");
                return;
            case FaultKind::Redirect:
                // The fault's body holds the redirect target.
                res.set_redirect(fault->body.toStdString(), 302);
                return;
            case FaultKind::Body:
                for (const auto& [name, value] : fault->headers) res.set_header(name.toStdString(), value.toStdString());
                res.set_content(fault->body.toStdString(), kJson);
                return;
            // The provider is called again for each next offset; each call waits delayMs and
            // writes one byte, so a 10-byte body at 100 ms takes about a second.
            case FaultKind::Trickle: {
                const std::string body = fault->body.toStdString();
                const int every = fault->delayMs;
                res.set_content_provider(body.size(), "application/json",
                                         [this, body, every](size_t offset, size_t, httplib::DataSink& sink) {
                                             sleepInterruptible(every);
                                             if (stopping) return false;
                                             return sink.write(body.data() + offset, 1);
                                         });
                return;
            }
            case FaultKind::Huge: {
                // "[" then spaces: streamed, so the service itself never holds it.
                const size_t size = size_t(std::max<qint64>(fault->size, 2));
                res.set_content_provider(size, "application/json", [this, size](size_t offset, size_t length, httplib::DataSink& sink) {
                    if (stopping) return false;
                    // One shared 64 KiB run of spaces caps each write.
                    static const std::string blanks(64 * 1024, ' ');
                    if (offset == 0) return sink.write("[", 1);
                    if (offset + 1 == size) return sink.write("]", 1);
                    const size_t n = std::min({length, blanks.size(), size - 1 - offset});
                    return sink.write(blanks.data(), n);
                });
                return;
            }
            case FaultKind::HoldPart: {
                auto body = std::make_shared<std::string>(fault->body.toStdString());
                // The split point is clamped to the body, so bytes before it go out at once and
                // the rest waits.
                const size_t part = size_t(std::clamp<qint64>(fault->size, 0, qint64(body->size())));
                auto heldOnce = std::make_shared<bool>(false);
                res.set_content_provider(body->size(), "application/json",
                                         [this, body, part, heldOnce](size_t offset, size_t length, httplib::DataSink& sink) {
                                             if (stopping) return false;
                                             // heldOnce is shared by every call of this provider,
                                             // so a retried offset does not block a second time.
                                             if (offset == part && !*heldOnce) {
                                                 *heldOnce = true;
                                                 std::unique_lock l(lock);
                                                 // The waiting request is counted so heldCount() sees
                                                 // it; the wait ends on releaseHeld() or stop().
                                                 ++held;
                                                 holdChanged.notify_all();
                                                 holdChanged.wait(l, [this] { return holdReleased || stopping; });
                                                 --held;
                                                 if (stopping) return false;
                                             }
                                             // Writes before the split stop exactly at it, so the
                                             // pause always falls at offset part.
                                             const size_t end = offset < part ? part : body->size();
                                             const size_t n = std::min(length, end - offset);
                                             return sink.write(body->data() + offset, n);
                                         });
                return;
            }
            case FaultKind::Delay:
                // Unlike the faults above, Delay and Hold only postpone the normal handling that
                // follows.
                sleepInterruptible(fault->delayMs);
                break;
            case FaultKind::Hold: {
                std::unique_lock l(lock);
                ++held;
                holdChanged.notify_all();
                holdChanged.wait(l, [this] { return holdReleased || stopping; });
                --held;
                break;
            }
            case FaultKind::DropAfterWork:
                break;
            }
        }
        // Faults are applied before the refusal check, so an injected fault wins over a refusal.
        if (const QString why = refusal(req, path, command); !why.isEmpty()) {
            res.set_content(Failure(QStringLiteral("درخواست نامعتبر است")), kJson);
            return;
        }
        route(req, res, path);
        // Whatever route did stays done, such as a stored document.
        if (fault && fault->kind == FaultKind::DropAfterWork) {
            // The work is done; the answer is announced but never delivered.
            res.body.clear();
            // The provider promises 4096 bytes and fails on its first call, so the connection ends
            // with no body.
            res.set_content_provider(
                4096, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
        }
    }

    void route(const httplib::Request& req, httplib::Response& res, const QString& path) {
        // Compiled once and shared by every request; the logo capture must equal the account's id.
        static const QRegularExpression logoRe(QStringLiteral("^/assets/img/logo/(\\d+)\\.png$"));
        static const QRegularExpression goodsRe(QStringLiteral("^/stuffs/img/(\\d+)/(\\d+)\\.jpg$"));
        // Exact paths are tried first, the pattern routes next and servePage pages last, so a test
        // page cannot replace a built-in route.
        if (path == QLatin1String("/api")) return api(req, res);
        if (path == QLatin1String("/lib/captcha")) return captcha(req, res);
        if (path == QLatin1String("/modals/searchcust")) return list(req, res, "getCustomers");
        if (path == QLatin1String("/modals/searchstuff")) return list(req, res, "getStuffs");
        if (path == QLatin1String("/factors/new")) return saveDoc(req, res);
        if (path == QLatin1String("/") || path == QLatin1String("/index.html")) return webApp(req, res);
        if (path == QLatin1String("/img/splash/vesk.jpg")) return res.set_content(SplashPicture().toStdString(), "image/jpeg");
        if (path.startsWith(QLatin1String("/updateacc/"))) return updateFiles(path, res);
        if (auto m = logoRe.match(path); m.hasMatch()) {
            std::lock_guard l(lock);
            if (m.captured(1).toLongLong() != account.tolkaId) {
                res.status = 404;
                return;
            }
            return res.set_content(LogoPng(account.tolkaId).toStdString(), "image/png");
        }
        if (auto m = goodsRe.match(path); m.hasMatch()) {
            QString name;
            {
                std::lock_guard l(dbLock);
                // The first captured number is not used; only the goods id must name a stored
                // item.
                name = GoodsName(db, m.captured(2).toLongLong());
            }
            if (name.isEmpty()) {
                res.status = 404;
                return;
            }
            return res.set_content(GoodsPicture(m.captured(2).toLongLong()).toStdString(), "image/jpeg");
        }
        {
            std::lock_guard l(lock);
            // A path served by none of the routes above but registered through servePage is
            // answered with that page.
            if (const auto it = pages.constFind(path); it != pages.constEnd())
                return res.set_content(it->toStdString(), "text/html; charset=UTF-8");
        }
        res.status = 404;
    }

    // The download server: the update archive (paced when asked) and its detached signature.
    void updateFiles(const QString& path, httplib::Response& res) {
        std::lock_guard l(lock);
        // Without a signature set the .sig path falls through to 404, as it differs from the
        // archive path.
        if (path == QLatin1String("/updateacc/TolkaVesk.zip.sig") && !updateSig.isEmpty())
            return res.set_content(updateSig.toStdString(), "application/octet-stream");
        if (path != QLatin1String("/updateacc/TolkaVesk.zip")) {
            res.status = 404;
            return;
        }
        if (paceChunk <= 0) return res.set_content(updateZip.toStdString(), "application/zip");
        // The archive is copied into the provider, so it never reads updateZip after the lock is
        // released.
        auto zip = std::make_shared<QByteArray>(updateZip);
        const size_t chunk = static_cast<size_t>(paceChunk);
        const int pause = pacePauseMs;
        res.set_content_provider(static_cast<size_t>(zip->size()), "application/zip",
                                 [this, zip, chunk, pause](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (stopping) return false;
                                     // Each call sends at most one chunk and then pauses: 1 MiB in
                                     // 64 KiB chunks with 100 ms pauses takes about 1.6 s.
                                     const size_t n = std::min(chunk, length);
                                     if (!sink.write(zip->constData() + offset, n)) return false;
                                     sleepInterruptible(pause);
                                     return true;
                                 });
    }

    void api(const httplib::Request& req, httplib::Response& res) {
        const std::string cmd = req.get_param_value("cmd");
        // Only these two commands answer without a session.
        if (cmd == "getAppSett") return appSettings(req, res);
        if (cmd == "loginUser") return login(req, res);
        if (!validSession(req)) return res.set_content(Failure(QStringLiteral("relogin")), kJson);
        if (cmd == "checkIsLogined") return res.set_content(AnswerArray({{"result", "1"}, {"error", ""}}), kJson);
        if (cmd == "getTblRecs") {
            const std::string tbl = req.get_param_value("tblName");
            std::lock_guard l(dbLock);
            // Each table has its own JSON builder; an unknown tblName gets a failure.
            if (tbl == "StuffDetails") return res.set_content(GroupsJson(db), kJson);
            if (tbl == "PosBank") return res.set_content(PosBankJson(db), kJson);
            if (tbl == "UsersTbl") return res.set_content(UsersJson(db), kJson);
            return res.set_content(Failure(QStringLiteral("جدول درخواست شده معتبر نیست")), kJson);
        }
        res.set_content(Failure(QStringLiteral("دستور نامعتبر است")), kJson);
    }

    void appSettings(const httplib::Request& req, httplib::Response& res) {
        // A missing or non-numeric updNo reads as 0, so the terminal counts as behind on every
        // update.
        const int updNo = Q(req.get_param_value("updNo")).toInt();
        AppSettings a;
        {
            std::lock_guard l(lock);
            a = app;
        }
        // With latestUpdNo 7 and updNo 5, behind is 2: result "1", or "2" when forced, msg "2",
        // and the notes are listed; a terminal ahead is clamped to 0.
        const int behind = std::max(0, a.latestUpdNo - updNo);
        rapidjson::StringBuffer buf;
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        w.StartArray();
        w.StartObject();
        w.Key("result");
        w.String(behind == 0 ? "0" : a.force ? "2" : "1");
        w.Key("msg");
        w.String(std::to_string(behind).c_str());
        w.Key("disableVeskOnline");
        w.String(a.disableOnline ? "1" : "0");
        w.Key("updates");
        w.StartArray();
        if (behind > 0) {
            for (const QString& note : a.notes) {
                w.StartObject();
                w.Key("des");
                const std::string enc = Utf8(FormEncode(note, false));
                w.String(enc.c_str());
                w.EndObject();
            }
        }
        w.EndArray();
        w.EndObject();
        w.EndArray();
        res.set_content(buf.GetString(), kJson);
    }

    void login(const httplib::Request& req, httplib::Response& res) {
        AccountInfo a;
        QString sid;
        {
            std::lock_guard l(lock);
            // The account is copied so the checks below run without holding lock.
            a = account;
            if (req.has_param("captcha")) {
                // A typed login is tied to the captcha of its cookie's session; each captcha
                // serves one attempt.
                const QString cookieSid = SessionFromCookie(req.get_header_value("Cookie"));
                // take() removes the code whatever the outcome, so a failed attempt needs a new
                // captcha image.
                const QString code = captchas.take(cookieSid);
                if (cookieSid.isEmpty() || code.isEmpty() ||
                    code.compare(AsciiDigits(Q(req.get_param_value("captcha")).trimmed()), Qt::CaseInsensitive) != 0)
                    return res.set_content(Failure(QStringLiteral("کد داخل تصویر اشتباه است")), kJson);
            }
        }
        // The terminal id is read with Persian digits allowed, the user name is matched
        // case-insensitively and the password exactly.
        if (AsciiDigits(Q(req.get_param_value("tolkaid"))).trimmed().toLongLong() != a.tolkaId ||
            Q(req.get_param_value("user")).compare(a.user, Qt::CaseInsensitive) != 0 ||
            Q(req.get_param_value("pass")) != a.password)
            return res.set_content(Failure(QStringLiteral("حساب کاربری یا کلمه عبور اشتباه است")), kJson);
        if (Q(req.get_param_value("GUID")).trimmed().isEmpty())
            return res.set_content(Failure(QStringLiteral("شناسه دستگاه ارسال نشده است")), kJson);
        // The new session goes back only in msg; no cookie is set here.
        sid = NewSessionId();
        {
            std::lock_guard l(lock);
            sessions.insert(sid);
        }
        res.set_content(AnswerArray({{"result", "1"},
                                     {"error", ""},
                                     {"msg", sid},
                                     {"finId", a.finId},
                                     {"fundId", a.fundId},
                                     {"storeId", a.storeId},
                                     {"veskTyp", a.veskTyp},
                                     {"userId", a.userId},
                                     {"userNameFamily", FormEncode(a.userNameFamily, true)},
                                     {"shopName", FormEncode(a.shopName, true)},
                                     {"tax", a.tax},
                                     {"currencyId", a.currencyId}}),
                        kJson);
    }

    void captcha(const httplib::Request& req, httplib::Response& res) {
        // The cookie comes with every captcha, as the service's session layer sends it: the
        // terminal must keep the newest one, not only the first.
        QString sid = SessionFromCookie(req.get_header_value("Cookie"));
        // A request without a session cookie gets a fresh session, which the reply's cookie hands
        // over.
        if (sid.isEmpty()) sid = NewSessionId();
        res.set_header("Set-Cookie", Utf8(QStringLiteral("PHPSESSID=%1; path=/; HttpOnly").arg(sid)));
        // opt.fixedCaptcha, when set, replaces the five random digits.
        QString code = opt.fixedCaptcha;
        if (code.isEmpty())
            for (int i = 0; i < 5; ++i) code += QChar(u'0' + QRandomGenerator::global()->bounded(10));
        {
            std::lock_guard l(lock);
            // Inserting replaces an earlier code for the same session, so only the newest image's
            // digits are accepted.
            captchas.insert(sid, code);
        }
        res.set_header("Cache-Control", "no-store");
        res.set_content(CaptchaPng(code).toStdString(), "image/png");
    }

    void list(const httplib::Request& req, httplib::Response& res, const char* wantedApi) {
        if (!validSession(req)) return res.set_content(Failure(QStringLiteral("relogin")), kJson);
        // The page path and its api parameter must agree.
        if (req.get_param_value("api") != wantedApi)
            return res.set_content(Failure(QStringLiteral("دستور نامعتبر است")), kJson);
        std::string body;
        {
            std::lock_guard l(dbLock);
            body = std::string(wantedApi) == "getStuffs" ? GoodsJson(db) : CustomersJson(db);
        }
        // Goods lists reach hundreds of megabytes: hand the text over rather than copy it.
        res.body = std::move(body);
        res.set_header("Content-Type", kJson);
    }

    void saveDoc(const httplib::Request& req, httplib::Response& res) {
        if (!validSession(req)) return res.set_content(Failure(QStringLiteral("relogin")), kJson);
        if (req.get_param_value("api") != "saveDoc")
            return res.set_content(Failure(QStringLiteral("دستور نامعتبر است")), kJson);
        // A document needs a device GUID and a numeric terminal factor id.
        const QString guid = Q(req.get_param_value("GUID")).trimmed();
        bool okId = false;
        const qint64 veskId = Q(req.get_param_value("veskFactorId")).toLongLong(&okId);
        if (guid.isEmpty() || !okId)
            return res.set_content(Failure(QStringLiteral("شناسه فاکتور پایانه نامعتبر است")), kJson);
        rapidjson::Document body;
        body.Parse(req.body.c_str(), req.body.size());
        // The body must be a JSON array whose first element is a non-empty array.
        if (body.HasParseError() || !body.IsArray() || body.Empty() || !body[0].IsArray() || body[0].Empty())
            return res.set_content(Failure(QStringLiteral("اقلام فاکتور نامعتبر است")), kJson);

        QStringList pairs;
        // The stored query is rebuilt from the decoded parameters, ordered by name and joined
        // unencoded.
        for (const auto& [k, v] : req.params) pairs << Q(k) + QLatin1Char('=') + Q(v);
        const std::string query = Utf8(pairs.join(QLatin1Char('&')));

        qint64 factorId = 0, factorNo = 0;
        std::lock_guard l(dbLock);
        try {
            // IMMEDIATE takes the write lock up front, so the lookup and the insert or update see
            // no other writer in between.
            SqlExec(db, "BEGIN IMMEDIATE");
            // The same terminal factor is one document, however often it arrives (a retry after
            // a lost answer, or a change after acceptance): merged by (GUID, terminal factor id).
            // Without merging only the service's own document id names an earlier document.
            bool merge = true;
            {
                std::lock_guard l2(lock);
                merge = mergeRepeated;
            }
            sqlite3_stmt* s = nullptr;
            const std::string g = Utf8(guid);
            if (merge) {
                sqlite3_prepare_v2(db, "select factorId,factorNo from documents where guid=? and veskFactorId=?", -1, &s, nullptr);
                sqlite3_bind_text(s, 1, g.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(s, 2, veskId);
            } else {
                sqlite3_prepare_v2(db, "select factorId,factorNo from documents where factorId=?", -1, &s, nullptr);
                // Without merging, only FactorID finds an earlier document; a missing or
                // non-numeric value reads as 0.
                sqlite3_bind_int64(s, 1, Q(req.get_param_value("FactorID")).toLongLong());
            }
            if (sqlite3_step(s) == SQLITE_ROW) {
                factorId = sqlite3_column_int64(s, 0);
                factorNo = sqlite3_column_int64(s, 1);
            }
            sqlite3_finalize(s);
            // A found document is overwritten in place, keeping its id and number and counting one
            // more receipt.
            if (factorId) {
                sqlite3_prepare_v2(db, "update documents set query=?,body=?,timesReceived=timesReceived+1 where factorId=?", -1, &s, nullptr);
                sqlite3_bind_text(s, 1, query.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_blob(s, 2, req.body.data(), static_cast<int>(req.body.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(s, 3, factorId);
            } else {
                // A new document's number is the highest so far plus one: after number 12 comes
                // 13, and the first is 1.
                sqlite3_prepare_v2(db, "insert into documents(factorNo,guid,veskFactorId,query,body) "
                                       "values((select coalesce(max(factorNo),0)+1 from documents),?,?,?,?)", -1, &s, nullptr);
                sqlite3_bind_text(s, 1, g.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(s, 2, veskId);
                sqlite3_bind_text(s, 3, query.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_blob(s, 4, req.body.data(), static_cast<int>(req.body.size()), SQLITE_TRANSIENT);
            }
            const int rc = sqlite3_step(s);
            sqlite3_finalize(s);
            // Any failed write throws, so the catch below rolls the transaction back and answers
            // with SQLite's message.
            if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
            if (!factorId) {
                factorId = sqlite3_last_insert_rowid(db);
                // The number assigned inside the insert is read back for the answer.
                sqlite3_prepare_v2(db, "select factorNo from documents where factorId=?", -1, &s, nullptr);
                sqlite3_bind_int64(s, 1, factorId);
                if (sqlite3_step(s) == SQLITE_ROW) factorNo = sqlite3_column_int64(s, 0);
                sqlite3_finalize(s);
            }
            SqlExec(db, "COMMIT");
        } catch (const std::exception& e) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return res.set_content(Failure(Q(e.what())), kJson);
        }
        res.set_content(AnswerArray({{"result", "1"},
                                     {"error", ""},
                                     {"factorId", QString::number(factorId)},
                                     {"factorNo", QString::number(factorNo)}}),
                        kJson);
    }

    void webApp(const httplib::Request& req, httplib::Response& res) {
        // The shop name is copied and lock released first, because validSession takes the same
        // non-recursive lock.
        QString shop;
        {
            std::lock_guard l(lock);
            shop = account.shopName;
        }
        const bool loggedIn = validSession(req);
        std::lock_guard l(dbLock);
        res.set_content(DraftPageHtml(db, loggedIn, shop).toStdString(), "text/html; charset=UTF-8");
    }
};

RefService::RefService(Options options) : d(std::make_unique<Impl>(std::move(options))) {}

RefService::~RefService() {
    // stop() joins the listener before the database closes, so no request uses a closed handle.
    stop();
    if (d->db) sqlite3_close(d->db);
}

bool RefService::start(QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // A second start while running does nothing and succeeds.
    if (d->up) return true;
    if (!d->db) {
        // An empty dbPath keeps the data in memory, lost when the service is destroyed.
        const QByteArray path = d->opt.dbPath.isEmpty() ? QByteArray(":memory:") : QFile::encodeName(d->opt.dbPath);
        if (sqlite3_open_v2(path.constData(), &d->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(d->db));
            // sqlite3_open_v2 can hand back a handle even on failure; it is closed so a later
            // start tries again.
            sqlite3_close(d->db);
            d->db = nullptr;
            return fail(why);
        }
        try {
            // Writers wait up to five seconds for a locked database instead of failing at once.
            sqlite3_busy_timeout(d->db, 5000);
            SqlExec(d->db, "PRAGMA journal_mode=WAL");
            EnsureSchema(d->db);
            EnsureDemoData(d->db, d->opt.goods, d->opt.customers, d->opt.resetData, d->opt.oneReaderOneGroup);
        } catch (const std::exception& e) {
            return fail(QString::fromUtf8(e.what()));
        }
    }
    {
        std::lock_guard l(d->lock);
        // An archive set with setUpdateArchive before start is kept; otherwise the file is read,
        // or NotesArchive() is used.
        if (d->updateZip.isEmpty()) {
            if (!d->opt.updateArchivePath.isEmpty()) {
                QFile f(d->opt.updateArchivePath);
                if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1").arg(d->opt.updateArchivePath));
                d->updateZip = f.readAll();
            } else {
                d->updateZip = NotesArchive();
            }
        }
        if (d->updateSig.isEmpty()) {
            QString sigPath = d->opt.updateSignaturePath;
            // Without a signature path, the archive path plus ".sig" is tried; a missing signature
            // file is not an error.
            if (sigPath.isEmpty() && !d->opt.updateArchivePath.isEmpty()) sigPath = d->opt.updateArchivePath + QStringLiteral(".sig");
            QFile f(sigPath);
            if (!sigPath.isEmpty() && f.open(QIODevice::ReadOnly)) d->updateSig = f.readAll();
        }
    }

    auto handler = [this](const httplib::Request& req, httplib::Response& res) { d->handle(req, res); };
    // One handler takes every path for both methods; route decides what exists.
    d->server.Get(".*", handler);
    d->server.Post(".*", handler);
    // Request bodies up to 64 MiB are accepted.
    d->server.set_payload_max_length(64 * 1024 * 1024);
    d->stopping = false;
    const std::string host = d->opt.host.toStdString();
    if (d->opt.port == 0) {
        // Port 0 lets the system pick a free port, read back through port().
        d->port = d->server.bind_to_any_port(host);
        if (d->port <= 0) return fail(QStringLiteral("cannot bind %1").arg(d->opt.host));
    } else {
        if (!d->server.bind_to_port(host, d->opt.port))
            return fail(QStringLiteral("cannot listen on %1:%2 (is another service running there?)").arg(d->opt.host).arg(d->opt.port));
        d->port = d->opt.port;
    }
    // listen_after_bind blocks in the accept loop on this thread until server.stop().
    d->listener = std::thread([this] { d->server.listen_after_bind(); });
    // stop() only reaches a server that already runs its accept loop.
    while (!d->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    d->up = true;
    return true;
}

void RefService::stop() {
    if (!d->up) return;
    {
        // stopping is set under lock, so a hold wait re-checking its predicate cannot miss it
        // between the check and the wait.
        std::lock_guard l(d->lock);  // a held request sees it
        d->stopping = true;
    }
    d->holdChanged.notify_all();
    d->server.stop();
    // Joining after server.stop() means the listener has returned before up is cleared.
    if (d->listener.joinable()) d->listener.join();
    d->up = false;
}

bool RefService::running() const { return d->up; }
int RefService::port() const { return d->port; }
// Uses the bound port, so it is valid after start even when port 0 was asked.
QString RefService::baseUrl() const { return QStringLiteral("http://%1:%2").arg(d->opt.host).arg(d->port); }

void RefService::injectFault(const Fault& fault) {
    std::lock_guard l(d->lock);
    // A new hold fault re-arms holding, so an earlier releaseHeld() does not let it through.
    if (fault.kind == FaultKind::Hold || fault.kind == FaultKind::HoldPart) d->holdReleased = false;
    d->faults.push_back(fault);
}

int RefService::heldCount() const {
    std::lock_guard l(d->lock);
    return d->held;
}

// The release lasts until the next hold fault is injected, so every hold already queued passes
// too.
void RefService::releaseHeld() {
    {
        std::lock_guard l(d->lock);
        d->holdReleased = true;
    }
    d->holdChanged.notify_all();
}

void RefService::clearFaults() {
    std::lock_guard l(d->lock);
    d->faults.clear();
}

QList<RecordedRequest> RefService::requests() const {
    std::lock_guard l(d->lock);
    // Returns a copy, so the caller reads it without the lock.
    return d->requests;
}

// Matches the exact path, without its query.
QList<RecordedRequest> RefService::requestsTo(const QString& path) const {
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : requests())
        if (r.path == path) out.append(r);
    return out;
}

void RefService::clearRequests() {
    std::lock_guard l(d->lock);
    d->requests.clear();
}

// Documents come in id order; before start, or when the query cannot be prepared, the list is
// empty.
QList<UploadedDocument> RefService::documents() const {
    QList<UploadedDocument> out;
    std::lock_guard l(d->dbLock);
    if (!d->db) return out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(d->db, "select factorId,factorNo,guid,veskFactorId,query,body,timesReceived from documents order by factorId",
                           -1, &s, nullptr) != SQLITE_OK)
        return out;
    while (sqlite3_step(s) == SQLITE_ROW) {
        UploadedDocument doc;
        doc.factorId = sqlite3_column_int64(s, 0);
        doc.factorNo = sqlite3_column_int64(s, 1);
        doc.guid = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)));
        doc.veskFactorId = sqlite3_column_int64(s, 3);
        doc.query = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 4)));
        doc.body = QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 5)), sqlite3_column_bytes(s, 5));
        doc.timesReceived = sqlite3_column_int(s, 6);
        out.append(doc);
    }
    sqlite3_finalize(s);
    return out;
}

// With strict off every request skips the refusal check and goes straight to its route.
void RefService::setStrict(bool strict) {
    std::lock_guard l(d->lock);
    d->strict = strict;
}

QStringList RefService::refusals() const {
    std::lock_guard l(d->lock);
    return d->refusals;
}

// Read by saveDoc at the start of each upload, so a change affects the next document.
void RefService::setMergeRepeatedDocuments(bool merge) {
    std::lock_guard l(d->lock);
    d->mergeRepeated = merge;
}

AccountInfo RefService::account() const {
    std::lock_guard l(d->lock);
    return d->account;
}

void RefService::setAccount(const AccountInfo& account) {
    std::lock_guard l(d->lock);
    d->account = account;
}

void RefService::setAppSettings(const AppSettings& settings) {
    std::lock_guard l(d->lock);
    d->app = settings;
}

// Setting an archive before start stops start from loading one.
void RefService::setUpdateArchive(const QByteArray& zip) {
    std::lock_guard l(d->lock);
    d->updateZip = zip;
}

void RefService::setUpdateSignature(const QByteArray& signature) {
    std::lock_guard l(d->lock);
    d->updateSig = signature;
}

// Takes effect for the next archive request.
void RefService::setUpdateDownloadPace(int chunkBytes, int pauseMs) {
    std::lock_guard l(d->lock);
    d->paceChunk = chunkBytes;
    d->pacePauseMs = pauseMs;
}

// Pages only answer paths that no built-in route claims.
void RefService::servePage(const QString& path, const QByteArray& html) {
    std::lock_guard l(d->lock);
    d->pages.insert(path, html);
}

// Empty when the session has no captcha or its code was used by a login attempt.
QString RefService::captchaCode(const QString& sessionId) const {
    std::lock_guard l(d->lock);
    return d->captchas.value(sessionId);
}

// Opens a session without a login, for requests that must carry a valid cookie.
QString RefService::openSession() {
    const QString sid = NewSessionId();
    std::lock_guard l(d->lock);
    d->sessions.insert(sid);
    return sid;
}

// Every session-bound request afterwards gets "relogin" until a new login.
void RefService::expireSessions() {
    std::lock_guard l(d->lock);
    d->sessions.clear();
}

bool RefService::sessionValid(const QString& sessionId) const {
    std::lock_guard l(d->lock);
    return d->sessions.contains(sessionId);
}

// Zero before start has opened the store.
int RefService::goodsCount() const {
    std::lock_guard l2(d->dbLock);
    return d->db ? CountRows(d->db, "goods") : 0;
}

int RefService::customersCount() const {
    std::lock_guard l2(d->dbLock);
    return d->db ? CountRows(d->db, "customers") : 0;
}

}  // namespace tolka::refservice
