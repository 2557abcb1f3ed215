#pragma once
// A real temporary store, a real waiter server on 127.0.0.1 (a free port) over a temporary web
// root, and a real HTTP client: what a phone on the shop's network meets.
#include "common/Cipher.h"
#include "common/Jalali.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "support/TempDb.h"
#include "waiter/WaiterApi.h"
#include "waiter/WaiterServer.h"
#include "waiter/WaiterSessions.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSqlQuery>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <rapidjson/document.h>

namespace tolka::waiter::test {

// Runs one statement in its own WriteTransaction and commits it, for seeding or changing data
// between requests.
inline void Sql(const QString& sql, std::initializer_list<Binding> binds = {}) {
    WriteTransaction tx;
    Exec(tx.db(), sql, binds);
    tx.commit();
}

// Returns the first column of the first row, or a null QVariant when the query yields no row.
inline QVariant One(const QString& sql, std::initializer_list<Binding> binds = {}) {
    QSqlQuery q = Exec(Db(), sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

// The table name is joined into the SQL text rather than bound, so it must be a plain table name.
inline qint64 Count(const QString& table) {
    return One(QStringLiteral("select count(*) from ") + table).toLongLong();
}

// A waiter account as the installation stores it: the password enciphered with the user name.
inline qint64 AddWaiter(const QString& un, const QString& pw, int unactive = 0, int editFactor = 1, qint64 posId = 0,
                        const QString& ldr = QStringLiteral("10"), const QString& name = QStringLiteral("علی")) {
    WriteTransaction tx;
    // The stored pw is the enciphered join of user name and password: user "ali" with password "1"
    // enciphers "ali1". A login with the same pair can then be checked against the row. The
    // customer fields other than custLDR are fixed values.
    Exec(tx.db(),
         QStringLiteral("insert into Garsons(un,pw,dispName,unactive,editFactor,posId,custLDR,custDPT,custDTD,"
                        "custAccName,custAccGrp) values(:un,:pw,:d,:u,:e,:p,:l,'20','30','مشتری سالن',4)"),
         {{"un", un}, {"pw", EncipherText(un + pw, WaiterCipherKey())}, {"d", name}, {"u", unactive},
          {"e", editFactor}, {"p", posId}, {"l", ldr}});
    // The id is read on the transaction's own connection before commit.
    const qint64 id = LastInsertId(tx.db());
    tx.commit();
    return id;
}

// A parse failure does not throw. It leaves a document that is not an object, which login detects
// with IsObject.
inline rapidjson::Document Json(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    return d;
}

// Reads a member as text whatever its JSON type: strings as UTF-8, 64-bit integers exactly, other
// numbers through double. "<missing>" and "<other>" can never equal "1", so login treats such
// answers as failed.
inline QString Str(const rapidjson::Value& v, const char* key) {
    const auto it = v.FindMember(key);
    if (it == v.MemberEnd()) return QStringLiteral("<missing>");
    if (it->value.IsString()) return QString::fromUtf8(it->value.GetString(), it->value.GetStringLength());
    if (it->value.IsInt64()) return QString::number(it->value.GetInt64());
    if (it->value.IsNumber()) return QString::number(it->value.GetDouble());
    return QStringLiteral("<other>");
}

// Turns percent-encoding back into text, e.g. "a%20b" becomes "a b".
inline QString Decode(const QString& s) { return QUrl::fromPercentEncoding(s.toUtf8()); }

// What the commands started after an answer.
struct HookLog {
    // Guards the three lists below, which hooks fill on server threads while the test thread reads
    // them.
    QMutex lock;
    QList<qint64> printed;
    int uploads = 0;
    QList<QPair<qint64, qint64>> prices;
};

class WaiterServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The web root lives inside the temporary store's folder, so both are removed together.
        // The settings below are fixed values the commands read, and now is a fixed noon so dated
        // answers are predictable.
        webRoot = db.dir() + QStringLiteral("web");
        QDir().mkpath(webRoot);
        settings.UserId = 7;
        settings.StoreId = QStringLiteral("3");
        settings.FundId = 5;
        settings.DeviceGUID = QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
        settings.TaxPercent = 9;
        settings.VeskTyp = 0;
        now = QDateTime(QDate(2024, 8, 1), QTime(12, 0, 0));
        startServer();
    }
    void TearDown() override { stopServer(); }

    void startServer() {
        WaiterContext ctx;
        // Every lambda captures this, so the fixture must outlive the server. TearDown stops the
        // server before the fixture goes away.
        ctx.now = [this] {
            QMutexLocker l(&clockLock);
            return now;
        };
        ctx.settings = [this] { return settings; };
        ctx.taxSwitch = [this] { return taxSwitch.load(); };
        ctx.monotonicMs = [this] { return monotonic.load(); };
        ctx.menuCacheMs = menuCacheMs;
        ctx.hooks.printFactor = [this](qint64 id) {
            QMutexLocker l(&hooks.lock);
            hooks.printed << id;
        };
        ctx.hooks.startUpload = [this] {
            QMutexLocker l(&hooks.lock);
            ++hooks.uploads;
        };
        // Records the call first, then defers to the test's sendPrice if one is set. Without one,
        // the push counts as taken (true).
        ctx.hooks.sendPrice = [this](qint64 posId, qint64 price) {
            {
                QMutexLocker l(&hooks.lock);
                hooks.prices.append({posId, price});
            }
            return sendPrice ? sendPrice(posId, price) : true;
        };
        api = std::make_shared<WaiterApi>(ctx);
        WaiterServerOptions o;
        o.webRoot = webRoot;
        o.host = QStringLiteral("127.0.0.1");
        // Port 0 makes the system choose; server->port() then reports the real port to the client.
        o.port = 0;
        o.threads = eventThreads;
        o.keepAliveSeconds = 1;
        if (tune) tune(o);
        server = std::make_unique<WaiterServer>(o, api);
        QString error;
        // ASSERT_TRUE returns only from startServer, so on failure client stays unset and the test
        // body must not go on using it.
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        client->set_read_timeout(30, 0);
        // Without this, httplib would encode the path itself, and the "%2e", "%5c" and ".." forms
        // in the traversal tests would not reach the server as written.
        client->set_url_encode(false);  // paths go out exactly as written
    }
    void stopServer() {
        // The client is dropped first, so it holds no open connection when the server stops.
        client.reset();
        if (server) server->stop();
        server.reset();
    }

    void setNow(const QDateTime& t) {
        // Takes the same lock as ctx.now, so a server thread never reads a half-written time.
        QMutexLocker l(&clockLock);
        now = t;
    }
    // Gives the fixture date as Jalali text, to compare with dates in answers. It is read on the
    // test thread without the lock.
    QString today() const { return JalaliDateText(now.date()); }

    void writeFile(const QString& rel, const QByteArray& data) {
        const QString path = webRoot + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // WriteOnly truncates, so calling this again replaces the file's whole content. This is
        // how the validator test changes a file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    // A command as the app sends it: POST with the query and the token.
    httplib::Result command(const std::string& query, const std::string& body = "\"[]\"",
                            const QString& token = QString()) {
        httplib::Headers h;
        if (!token.isEmpty()) h.emplace("Authorization", "Bearer " + token.toStdString());
        // The query always follows "/?", so routing rests on cmd alone. The default body is the
        // JSON string "[]".
        return client->Post(("/?" + query).c_str(), h, body, "application/json");
    }
    std::string answer(const std::string& query, const QString& token, const std::string& body = "\"[]\"") {
        // Gives "<no answer>" when the connection failed. A non-200 status is a non-fatal failure,
        // and the body is still returned.
        auto r = command(query, body, token);
        if (!r) return "<no answer>";
        EXPECT_EQ(r->status, 200) << query;
        return r->body;
    }

    struct Login {
        qint64 id = 0;
        QString token;
    };
    Login login(const QString& un, const QString& pw) {
        // Name and password are percent-encoded so that "&", spaces or non-ASCII letters survive
        // in the query. On any failure the result keeps id 0 and an empty token.
        const std::string q = "cmd=loginUser&un=" + QUrl::toPercentEncoding(un).toStdString() +
                              "&pw=" + QUrl::toPercentEncoding(pw).toStdString();
        auto r = command(q);
        Login out;
        if (!r) return out;
        const auto d = Json(r->body);
        if (!d.IsObject() || Str(d, "result") != QLatin1String("1")) return out;
        out.id = Str(d, "gId").toLongLong();
        out.token = Str(d, "token");
        return out;
    }
    std::string asWaiter(const Login& l, const std::string& cmdAndParams, const std::string& body = "\"[]\"") {
        // Appends the waiter's gId and sends the token, as every command after login does.
        return answer(cmdAndParams + "&gId=" + std::to_string(l.id), l.token, body);
    }

    tolka::test::TempDb db;
    QString webRoot;
    SettingsValues settings;
    QMutex clockLock;
    QDateTime now;
    std::atomic<bool> taxSwitch{true};
    std::atomic<qint64> monotonic{1000};
    int menuCacheMs = 0;  // tests see every change at once, but the one about the cache
    int eventThreads = 4;
    std::function<void(WaiterServerOptions&)> tune;  // a test's own limits, before the server starts
    std::function<bool(qint64, qint64)> sendPrice;  // the card-reader push after it is logged (default: taken)
    HookLog hooks;
    std::shared_ptr<WaiterApi> api;
    std::unique_ptr<WaiterServer> server;
    std::unique_ptr<httplib::Client> client;
};

}  // namespace tolka::waiter::test
