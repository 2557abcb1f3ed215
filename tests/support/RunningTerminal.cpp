/*
 * Starts the real program as a child process on a prepared copy of the store and drives it over
 * HTTP as phones would. The constructor lays out a temporary tree, copies in the program, its web
 * shell library, a store and the report templates, then seeds the store through this process's own
 * connection: the server port, the groups, the goods and the waiters. start() launches the program
 * offscreen and polls until its waiter server answers. A Phone plays one waiter, and its calls
 * must come in order: login gives the token and gId, readMenu needs them and fills the menu, and
 * order needs that menu. The counters read the store or the child's /proc entries.
 */
#include "support/RunningTerminal.h"

#include "common/Cipher.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QDir>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <httplib.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tolka::test {

namespace {

// Binds port 0 so the kernel picks a free loopback port, then reads it back. The socket closes at
// once, so the port is only likely to stay free. Returns 0 if bind or getsockname fails.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// Each statement runs and commits in its own write transaction.
void sql(const QString& text, std::initializer_list<Binding> binds = {}) {
    WriteTransaction tx;
    Exec(tx.db(), text, binds);
    tx.commit();
}

// Goods are spread round-robin over this many groups, with IDs 100 to 103.
constexpr int kGroups = 4;

// Reads a member as text whether it was sent as a string or an integer, so "1" and 1 both give
// "1". A missing member, or one of any other type, gives an empty string.
QString text(const rapidjson::Value& v, const char* key) {
    const auto it = v.FindMember(key);
    if (it == v.MemberEnd()) return QString();
    if (it->value.IsString()) return QString::fromUtf8(it->value.GetString(), it->value.GetStringLength());
    if (it->value.IsInt64()) return QString::number(it->value.GetInt64());
    return QString();
}

bool success(const std::string& body) {
    rapidjson::Document d;
    d.Parse(body.c_str(), body.size());
    return d.IsObject() && text(d, "result") == QLatin1String("1");
}

// A JSON text holding `inner`, as the app posts its order.
std::string asJsonText(const std::string& inner) {
    // Escapes only quotes and backslashes, so [{"id":1}] becomes "[{\"id\":1}]".
    std::string out = "\"";
    for (char ch : inner) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

}  // namespace

// Copies every file under `from` to the same relative path under `to`, creating folders as needed.
// It carries on after a failed copy and returns false if any copy failed.
bool CopyTree(const QString& from, const QString& to) {
    bool all = true;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(f);
        QDir().mkpath(QFileInfo(target).path());
        // The copy comes before `&& all`, so one failure does not short-circuit the copies after
        // it.
        all = QFile::copy(f, target) && all;
    }
    return all;
}

RunningTerminal::RunningTerminal(Options options) : o_(std::move(options)) {
    const QString bin = dir_.filePath(QStringLiteral("bin"));
    for (const char* d : {"bin", "work", "run", "data", "pdf"}) QDir().mkpath(dir_.filePath(QLatin1String(d)));
    exe_ = bin + QStringLiteral("/TolkaVesk");
    // The harness build (its dialogs answered unattended); TOLKA_PROGRAM runs another build of
    // the program (a benchmark's "before").
    const QString program = qEnvironmentVariable("TOLKA_PROGRAM", QStringLiteral(TOLKA_BIN_DIR "/TolkaVeskAutomated"));
    QFile::copy(program, exe_);
    QFile::copy(QFileInfo(program).dir().filePath(QStringLiteral("libtolka_webshell.so")), bin + QStringLiteral("/libtolka_webshell.so"));
    db_ = bin + QStringLiteral("/Tolka.db");
    // Another build runs on the supplied store of its own build (an older program refuses a newer store).
    const QString ownStore = QFileInfo(program).dir().filePath(QStringLiteral("../share/Tolka.template.db"));
    // TOLKA_PROGRAM's own store is used only when that variable is set and the file exists;
    // otherwise the template the tests were built with is used.
    QFile::copy(qEnvironmentVariableIsSet("TOLKA_PROGRAM") && QFileInfo::exists(ownStore) ? ownStore
                                                                                          : QStringLiteral(TOLKA_TEMPLATE_DB),
                db_);
    QFile::setPermissions(db_, QFile::ReadOwner | QFile::WriteOwner);
    // The templates beside the program and in the working folder, wherever it looks for them.
    CopyTree(QStringLiteral(TOLKA_BIN_DIR "/Reports"), bin + QStringLiteral("/Reports"));
    CopyTree(QStringLiteral(TOLKA_BIN_DIR "/Reports"), dir_.filePath(QStringLiteral("work/Reports")));
    pdfDir_ = dir_.filePath(QStringLiteral("pdf"));
    // The port is chosen before the program starts and is written into Settings below, so the test
    // knows where the program's waiter server will listen.
    port_ = freePort();

    // Points this process at the child's store, so sql() here and goods() and factors() later read
    // the same file the program uses.
    SetDatabasePath(db_);
    sql(QStringLiteral("update Settings set webServerPort=:p, shopName='کافه آزمون'"), {{"p", port_}});
    for (int g = 0; g < kGroups; ++g)
        sql(QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP,STFD_CatID) "
                           "values(:id,:n,8,-1,-1,0)"),
            {{"id", 100 + g}, {"n", QStringLiteral("گروه %1").arg(g + 1)}});
    // Good i goes to group 100 + (i-1) % 4 and costs 10000 + 1000·i. For example, good 5 lands in
    // group 100 at 15000.
    for (int i = 1; i <= o_.goods; ++i)
        sql(QStringLiteral("insert into Stuff(ID,STF_Name,STF_GRP,STF_SalePrice,STF_BarcodePerc,STF_WithoutTax,STF_Remain) "
                           "values(:id,:n,:g,:p,0,1,1000000)"),
            {{"id", i}, {"n", QStringLiteral("غذای %1").arg(i)}, {"g", 100 + (i - 1) % kGroups}, {"p", 10000 + 1000 * i}});
    // Waiter w gets user name "wN" and the enciphered text "wN" + "pwN". Phone::login sends un=wN
    // and pw=pwN to match.
    for (int w = 1; w <= o_.waiters; ++w) {
        const QString un = QStringLiteral("w%1").arg(w);
        sql(QStringLiteral("insert into Garsons(un,pw,dispName,unactive,editFactor,posId,custLDR,custDPT,custDTD,custAccName,"
                           "custAccGrp) values(:un,:pw,:d,0,1,0,'10','20','30','مشتری سالن',4)"),
            {{"un", un}, {"pw", EncipherText(un + QStringLiteral("pw%1").arg(w), WaiterCipherKey())},
             {"d", QStringLiteral("گارسون %1").arg(w)}});
    }
}

// After stopping the child, this closes the thread's connection and clears the path, so nothing
// here keeps using the store that is deleted with the temporary folder.
RunningTerminal::~RunningTerminal() {
    stop();
    CloseThreadConnection();
    SetDatabasePath(QString());
}

bool RunningTerminal::start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TOLKA_AUTO_ACCEPT_DIALOGS_MS"), QStringLiteral("200"));
    env.insert(QStringLiteral("TOLKA_PRINT_TO_PDF_DIR"), pdfDir_);
    // Nothing of the run reaches a service on this computer unless one was given.
    env.insert(QStringLiteral("TOLKA_SERVICE_BASE_URL"),
               o_.serviceBaseUrl.isEmpty() ? QStringLiteral("http://127.0.0.1:%1").arg(freePort()) : o_.serviceBaseUrl);
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(dir_.filePath(QStringLiteral("work")));
    process_.start(exe_, {});
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("the program did not start");
        return false;
    }
    QElapsedTimer t;
    t.start();
    // Polls every 100 ms for up to 30 s. Any HTTP reply at "/" counts, whatever its status. The
    // loop gives up early, with the program's standard error, if the child exits.
    while (t.elapsed() < 30000) {
        if (process_.state() != QProcess::Running) {
            error_ = QStringLiteral("the program ended: ") + standardError();
            return false;
        }
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(1, 0);
        if (auto r = c.Get("/")) return true;
        QThread::msleep(100);
    }
    error_ = QStringLiteral("the waiter server did not answer on port %1").arg(port_);
    return false;
}

void RunningTerminal::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    // Killed rather than asked to quit, and waited for, so the store file is free before the
    // destructor closes the connection.
    process_.kill();
    process_.waitForFinished(10000);
}

qint64 RunningTerminal::pid() const { return process_.processId(); }

QString RunningTerminal::standardError() { return QString::fromUtf8(process_.readAllStandardError()); }

// Thread count is the number of entries under task, open files the number of entries under fd, and
// resident memory comes from the VmRSS line. If the process is gone, the fields keep their
// defaults.
ProcessResources RunningTerminal::resources() const {
    ProcessResources r;
    const QString proc = QStringLiteral("/proc/%1").arg(pid());
    r.threads = int(QDir(proc + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    r.openFiles = int(QDir(proc + QStringLiteral("/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
    QFile status(proc + QStringLiteral("/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) r.residentKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return r;
}

// Counts threads by their comm name and lists each as name×count. QMap keeps the list in name
// order.
QString RunningTerminal::threadNames() const {
    QMap<QString, int> names;
    const QString task = QStringLiteral("/proc/%1/task").arg(pid());
    for (const QString& t : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(task + QLatin1Char('/') + t + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly)) ++names[QString::fromUtf8(comm.readAll().trimmed())];
    }
    QStringList out;
    for (auto it = names.cbegin(); it != names.cend(); ++it) out << QStringLiteral("%1×%2").arg(it.key()).arg(it.value());
    return out.join(QStringLiteral(", "));
}

int RunningTerminal::pdfCount(const QString& printer) const {
    // An empty printer name counts every PDF; otherwise only files named printer-f*.pdf are
    // counted.
    const QString pattern = printer.isEmpty() ? QStringLiteral("*.pdf") : printer + QStringLiteral("-f*.pdf");
    return int(QDir(pdfDir_).entryList({pattern}, QDir::Files).size());
}

qint64 RunningTerminal::goods() const {
    QSqlQuery q = Exec(Db(), QStringLiteral("select count(*) from Stuff"));
    return q.next() ? q.value(0).toLongLong() : -1;
}

qint64 RunningTerminal::factors() const {
    QSqlQuery q = Exec(Db(), QStringLiteral("select count(*) from Factor"));
    return q.next() ? q.value(0).toLongLong() : -1;
}

struct RunningTerminal::Phone::Client {
    explicit Client(int port) : http("127.0.0.1", port) {
        http.set_keep_alive(true);
        http.set_read_timeout(60, 0);
        // URL encoding is off, so the query strings built here are sent exactly as written.
        http.set_url_encode(false);
    }
    httplib::Client http;
};

RunningTerminal::Phone::Phone(int port, int waiter) : c_(std::make_unique<Client>(port)), waiter_(waiter) {}
RunningTerminal::Phone::~Phone() = default;

// The body is the JSON text of an empty array. Success needs result "1", a positive gId and a
// non-empty token. last_ keeps each reply for the test's report.
bool RunningTerminal::Phone::login() {
    const std::string q = "/?cmd=loginUser&un=w" + std::to_string(waiter_) + "&pw=pw" + std::to_string(waiter_);
    auto r = c_->http.Post(q.c_str(), "\"[]\"", "application/json");
    if (!r) return false;
    last_ = QString::fromStdString(r->body);
    rapidjson::Document d;
    d.Parse(r->body.c_str(), r->body.size());
    if (!d.IsObject() || text(d, "result") != QLatin1String("1")) return false;
    gId_ = text(d, "gId").toLongLong();
    token_ = text(d, "token");
    return gId_ > 0 && !token_.isEmpty();
}

// Lists the shop's groups, then reads the goods of one group picked by round modulo the group
// count, so successive rounds cycle through the groups.
bool RunningTerminal::Phone::readMenu(int round) {
    const httplib::Headers h{{"Authorization", "Bearer " + token_.toStdString()}};
    const std::string g = "&gId=" + std::to_string(gId_);
    auto shop = c_->http.Post(("/?cmd=viewShop" + g).c_str(), h, "\"[]\"", "application/json");
    if (!shop) return false;
    last_ = QString::fromStdString(shop->body);
    rapidjson::Document d;
    d.Parse(shop->body.c_str(), shop->body.size());
    if (!d.IsObject() || text(d, "result") != QLatin1String("1") || !d.HasMember("CatNames") || !d["CatNames"].IsArray())
        return false;
    groups_.clear();
    for (const auto& c : d["CatNames"].GetArray())
        if (c.IsObject() && c.HasMember("ID") && c["ID"].IsInt64()) groups_.push_back(c["ID"].GetInt64());
    if (groups_.empty()) return false;
    const std::string q = "/?cmd=viewStuff&catId=" + std::to_string(groups_[size_t(round) % groups_.size()]) + g;
    auto menu = c_->http.Post(q.c_str(), h, "\"[]\"", "application/json");
    if (!menu) return false;
    last_ = QString::fromStdString(menu->body);
    // The menu is the bare list of the group's goods.
    rapidjson::Document m;
    m.Parse(menu->body.c_str(), menu->body.size());
    if (!m.IsArray()) return false;
    menu_.clear();
    for (const auto& e : m.GetArray()) {
        if (!e.IsObject() || !e.HasMember("ID") || !e["ID"].IsInt64() || !e.HasMember("SPPrice") || !e.HasMember("SPrice")) continue;
        Dish dish;
        dish.id = e["ID"].GetInt64();
        // A price may arrive as an integer or a double; a double is truncated toward zero.
        dish.pprice = e["SPPrice"].IsInt64() ? e["SPPrice"].GetInt64() : qint64(e["SPPrice"].GetDouble());
        dish.price = e["SPrice"].IsInt64() ? e["SPrice"].GetInt64() : qint64(e["SPrice"].GetDouble());
        dish.dis = text(e, "SDis").toStdString();
        dish.tax = text(e, "STax").toStdString();
        menu_.push_back(dish);
    }
    // A group may be empty; the next round reads another.
    return true;
}

// Builds the basket the app posts: a header object, then dish a with quantity 1 and dish b with
// quantity 2. With prices 11000 and 13000, sum is 11000 + 2·13000 = 37000, all of it sent as cash.
bool RunningTerminal::Phone::order(int round) {
    if (menu_.empty()) {
        last_ = QStringLiteral("no dish on the menu read last");
        return false;
    }
    const Dish& a = menu_[size_t(round) % menu_.size()];
    // An offset of 7 picks a second dish. On a one-dish menu, or one whose size divides 7, a and b
    // are the same dish.
    const Dish& b = menu_[size_t(round + 7) % menu_.size()];
    const qint64 sum = a.price + 2 * b.price;
    // The key joins waiter, round and the current milliseconds, so it differs between calls.
    const std::string key = "soak-" + std::to_string(waiter_) + "-" + std::to_string(round) + "-" +
                            std::to_string(QDateTime::currentMSecsSinceEpoch());
    std::string inner = "[{\"factorId\":0,\"gId\":" + std::to_string(gId_) + ",\"sumPrice\":" + std::to_string(sum) +
                        ",\"tableNo\":" + std::to_string(round % 30 + 1) +
                        ",\"tableCount\":2,\"orderDes\":\"\",\"custName\":\"\",\"custMobile\":\"\",\"posBackNo\":\"\","
                        "\"pos\":\"0\",\"cash\":\"" + std::to_string(sum) + "\",\"prePaidPrice\":0,\"orderKey\":\"" + key + "\"}";
    for (const auto& [dish, qty] : {std::pair<const Dish*, int>{&a, 1}, std::pair<const Dish*, int>{&b, 2}})
        inner += ",{\"id\":" + std::to_string(dish->id) + ",\"qty\":" + std::to_string(qty) + ",\"pprice\":" +
                 std::to_string(dish->pprice) + ",\"price\":" + std::to_string(dish->price) + ",\"dis\":" +
                 (dish->dis.empty() ? "0" : dish->dis) + ",\"tax\":" + (dish->tax.empty() ? "0" : dish->tax) + "}";
    inner += "]";
    const httplib::Headers h{{"Authorization", "Bearer " + token_.toStdString()}};
    // The basket travels as a JSON string holding the array text, not as the array itself.
    auto r = c_->http.Post(("/?cmd=sendBasket&gId=" + std::to_string(gId_)).c_str(), h, asJsonText(inner), "application/json");
    if (!r) {
        last_ = QStringLiteral("no answer");
        return false;
    }
    last_ = QString::fromStdString(r->body);
    return success(r->body);
}

}  // namespace tolka::test
