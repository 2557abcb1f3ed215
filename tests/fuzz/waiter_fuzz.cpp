// Fuzz target: the waiter command interface as a phone (or anyone on the shop's network) can
// reach it. The first line of an input is the query string, the rest the POST body; the
// session of a real waiter is added unless the input starts with '!'. After every input:
// the answer is JSON, and an answer other than "result" "1" has written no factor.
#include "common/Cipher.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "waiter/WaiterApi.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <httplib.h>
#include <memory>
#include <rapidjson/document.h>

using namespace tolka;

namespace {

// Process-wide state built once. It holds a temporary copy of the template store seeded with one
// group, two goods, one card reader and waiter "f", a WaiterApi over that store, and the session
// from logging in as that waiter.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<waiter::WaiterApi> api;
    QByteArray token;
    QString gId;

    // The path setters run before WriteTransaction opens a connection, so the inserts go to the
    // temporary copy.
    World() {
        const QString path = dir.filePath(QStringLiteral("Tolka.db"));
        QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        SetDatabasePath(path);
        SetAppDir(dir.path());
        SetDataDir(dir.filePath(QStringLiteral("data")));
        WriteTransaction tx;
        Exec(tx.db(), QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) values (1,'گرم',8,-1,-1)"));
        Exec(tx.db(), QStringLiteral("insert into Stuff(ID,STF_Name,STF_GRP,STF_SalePrice,STF_BarcodePerc,STF_WithoutTax) values "
                                     "(1,'چای',1,10000,10,0),(2,'آب',1,5000,0,1)"));
        Exec(tx.db(), QStringLiteral("insert into PosBank(ID,PBnk_DispName,PBnk_DailyPrice) values (9,'ملت',100000)"));
        // The enciphered text is the user name followed by the password ("f" + "1"), matching the
        // login below that sends pw=1.
        Exec(tx.db(), QStringLiteral("insert into Garsons(un,pw,dispName,editFactor,posId,custLDR) values('f',:pw,'ف',1,9,'1')"),
             {{"pw", EncipherText(QStringLiteral("f1"), WaiterCipherKey())}});
        tx.commit();
        waiter::WaiterContext ctx;
        // Taxes are switched on, menuCacheMs is 0, and the card reader hook always reports
        // success.
        ctx.taxSwitch = [] { return true; };
        ctx.menuCacheMs = 0;
        ctx.hooks.sendPrice = [](qint64, qint64) { return true; };
        api = std::make_unique<waiter::WaiterApi>(ctx);
        waiter::ApiRequest login;
        login.params = {{QStringLiteral("cmd"), QStringLiteral("loginUser")}, {QStringLiteral("un"), QStringLiteral("f")},
                        {QStringLiteral("pw"), QStringLiteral("1")}};
        rapidjson::Document d;
        const std::string a = api->HandleApiRequest(login).body;
        d.Parse(a.c_str());
        // Requires the login to succeed: the reply must carry token and gId as strings.
        token = QByteArray("Bearer ") + d["token"].GetString();
        gId = QString::fromUtf8(d["gId"].GetString());
    }
};

// Function-local statics, so QCoreApplication exists before World is built on the first input.
// Both are then reused for every later input.
World& world() {
    static int argc = 1;
    static char name[] = "fuzz_waiter";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static World w;
    return w;
}

// Returns -1 if the count query yields no row.
qint64 factors() {
    QSqlQuery q = Exec(Db(), QStringLiteral("select count(*) from Factor"));
    return q.next() ? q.value(0).toLongLong() : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    std::string input(reinterpret_cast<const char*>(data), size);
    // A leading '!' drops the waiter's session, so requests without a login are fuzzed too.
    const bool anonymous = !input.empty() && input[0] == '!';
    if (anonymous) input.erase(0, 1);
    const size_t nl = input.find('\n');
    const std::string query = input.substr(0, nl);
    // Without a newline the whole input is the query and the body is empty.
    const std::string body = nl == std::string::npos ? std::string() : input.substr(nl + 1);

    waiter::ApiRequest req;
    req.method = "POST";
    httplib::Params params;
    // cpp-httplib's own query parser splits the pairs and decodes percent escapes.
    httplib::detail::parse_query_text(query, params);
    for (const auto& [k, v] : params) req.params.append({QString::fromStdString(k), QString::fromStdString(v)});
    if (!anonymous) {
        // The waiter's gId is appended after the fuzzed parameters, so a fuzzed gId comes first in
        // the list.
        req.params.append({QStringLiteral("gId"), w.gId});
        req.authorization = w.token;
    }
    req.body = QByteArray::fromStdString(body);

    // Factors are counted before and after, so a reply refusing the request must leave the count
    // unchanged.
    const qint64 before = factors();
    const waiter::ApiReply reply = w.api->HandleApiRequest(req);
    rapidjson::Document d;
    d.Parse(reply.body.c_str(), reply.body.size());
    // Any reply that is not a JSON object or array aborts, which the driver or libFuzzer reports
    // with the input kept.
    if (d.HasParseError() || !(d.IsObject() || d.IsArray())) {
        std::fprintf(stderr, "not JSON: %s\n", reply.body.c_str());
        std::abort();
    }
    // Only the string "1" counts as saved; a numeric 1 is treated as a refusal.
    const bool saved = d.IsObject() && d.HasMember("result") && d["result"].IsString() &&
                       std::string(d["result"].GetString()) == "1";
    if (!saved && factors() != before) {
        std::fprintf(stderr, "a refused request wrote a factor: %s\n", reply.body.c_str());
        std::abort();
    }
    return 0;
}
