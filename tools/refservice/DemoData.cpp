/*
 * Fills the reference service's demo shop in its own SQLite file and serves it back out.
 * EnsureSchema creates the tables. EnsureDemoData then replaces the catalogue tables in one
 * transaction, building them from the fixed menu, name and street tables and leaving meta and
 * documents untouched. The *Json functions read those tables in ID order and write rapidjson
 * arrays in which every value is a string; the customer and goods lists close with a
 * topId/recCount element. Stmt wraps a prepared statement, and its failures, like those of
 * SqlExec, reach callers as std::runtime_error carrying SQLite's message.
 */
#include "DemoData.h"

#include "UpdateSigning.h"

#include <QCryptographicHash>
#include <QUrl>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <stdexcept>

namespace tolka::refservice {

namespace {

// Owns one prepared statement for the scope it lives in and finalizes it on destruction. Binders
// return *this so a whole row can be bound and run in one chained expression.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) {
        // A failed prepare throws from the constructor, so no Stmt ever exists with a null
        // statement.
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt& text(int i, const QString& v) {
        const QByteArray b = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the UTF-8
        // buffer b is destroyed when this method returns.
        sqlite3_bind_text(s, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& num(int i, qint64 v) {
        sqlite3_bind_int64(s, i, v);
        return *this;
    }
    // True while rows remain and false once the statement is done. Any other result code throws,
    // with the message taken from the statement's own connection.
    bool step() {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(s)));
    }
    // For insert-style statements. It steps once and ignores whether a row came back, then resets
    // the statement and clears its bindings so the same Stmt can be reused for the next row.
    void run() {
        step();
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    // NULL columns read as "", so callers never receive a null pointer. The pointer stays valid
    // only until the next step, reset or finalize, which is why callers copy values they keep,
    // such as lastId.
    const char* col(int i) const {
        const unsigned char* t = sqlite3_column_text(s, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
};

struct MenuItem {
    int group;
    const char16_t* name;
    qint64 price;
};

// Top-level goods groups of the café (type 8, no parent).
const char16_t* const kGroups[] = {u"قهوه‌های گرم", u"نوشیدنی‌های سرد", u"چای و دمنوش",
                                   u"کیک و دسر",   u"صبحانه",          u"ساندویچ و سالاد"};

// Thirty-six entries; each group number refers to the position in kGroups counted from 1.
// EnsureDemoData cycles through this list when more goods are requested than it holds.
const MenuItem kMenu[] = {
    {1, u"اسپرسو", 65000},          {1, u"دوپیو", 85000},           {1, u"آمریکانو", 70000},
    {1, u"کاپوچینو", 95000},        {1, u"لاته", 98000},            {1, u"موکا", 110000},
    {1, u"کارامل ماکیاتو", 120000}, {1, u"قهوه ترک", 75000},        {1, u"قهوه فرانسه", 80000},
    {2, u"آیس لاته", 105000},       {2, u"آیس آمریکانو", 80000},    {2, u"موهیتو", 90000},
    {2, u"لیموناد", 75000},         {2, u"شیک شکلات", 130000},      {2, u"شیک وانیل", 125000},
    {2, u"آب معدنی", 15000},        {3, u"چای سیاه", 35000},        {3, u"چای سبز", 40000},
    {3, u"دمنوش به‌لیمو", 50000},   {3, u"دمنوش گل گاوزبان", 55000}, {3, u"چای ماسالا", 85000},
    {3, u"هات چاکلت", 95000},       {4, u"کیک شکلاتی", 90000},      {4, u"چیزکیک", 110000},
    {4, u"تیرامیسو", 120000},       {4, u"براونی", 70000},          {4, u"کروسان کره‌ای", 60000},
    {4, u"مافین بلوبری", 65000},    {5, u"املت", 120000},           {5, u"نیمرو", 90000},
    {5, u"پنکیک", 140000},          {5, u"صبحانه انگلیسی", 220000}, {6, u"ساندویچ مرغ", 160000},
    {6, u"کلاب ساندویچ", 185000},   {6, u"پنینی بوقلمون", 175000},  {6, u"سالاد سزار", 170000},
};
constexpr int kMenuSize = sizeof(kMenu) / sizeof(kMenu[0]);

const char16_t* const kFirstNames[] = {u"علی", u"مریم", u"رضا", u"زهرا", u"حسین", u"فاطمه",
                                       u"محمد", u"سارا", u"مهدی", u"نرگس", u"امیر", u"لیلا"};
const char16_t* const kLastNames[] = {u"احمدی", u"کریمی", u"حسینی", u"رضایی", u"محمدی",
                                      u"موسوی", u"جعفری", u"صادقی", u"نوری", u"یزدانی"};
const char16_t* const kStreets[] = {u"تهران، خیابان ولیعصر، کوچه بهار، پلاک ",
                                    u"تهران، خیابان انقلاب، کوچه نسترن، پلاک ",
                                    u"تهران، سعادت آباد، خیابان سرو، پلاک ",
                                    u"تهران، نارمک، میدان هفت حوض، پلاک "};

// Reads a null-terminated UTF-16 literal from the tables above into a QString.
QString u16(const char16_t* s) { return QString::fromUtf16(s); }

// A 13-digit barcode with the EAN check digit, unique per goods id.
QString Barcode(qint64 id) {
    // "626" plus the id zero-padded to 9 digits gives the 12 digits the check digit is computed
    // over. Digits at even positions weigh 1 and those at odd positions weigh 3. For id 1 the
    // digits are 626000000001, the sum is 6+6+6+3 = 21 and the check digit is (10-1)%10 = 9,
    // giving 6260000000019.
    QString digits = QStringLiteral("626") + QStringLiteral("%1").arg(id, 9, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (digits[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return digits + QString::number((10 - sum % 10) % 10);
}

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Writes a key with a null-terminated value; used for fixed strings and raw SQLite column text.
void Member(Writer& w, const char* key, const char* value) {
    w.Key(key);
    w.String(value);
}
// QString values are written as UTF-8 with an explicit length, so the writer does not scan for a
// terminator.
void Member(Writer& w, const char* key, const QString& value) {
    const QByteArray b = value.toUtf8();
    w.Key(key);
    w.String(b.constData(), static_cast<rapidjson::SizeType>(b.size()));
}

}  // namespace

// sqlite3_exec runs every statement in the string, which lets EnsureSchema and the catalogue wipe
// pass several statements at once. The error text SQLite allocates is copied before it is freed
// and then thrown.
void SqlExec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string text = err ? err : "sqlite error";
        sqlite3_free(err);
        throw std::runtime_error(text);
    }
}

// toPercentEncoding escapes every byte except unreserved ASCII, so a space becomes %20. For
// example, "a b%" becomes "a%20b%25", or "a+b%25" when plusForSpace is set. Every caller in this
// file passes false.
QString FormEncode(const QString& text, bool plusForSpace) {
    QByteArray enc = QUrl::toPercentEncoding(text);
    if (plusForSpace) enc.replace("%20", "+");
    return QString::fromLatin1(enc);
}

// Every statement uses IF NOT EXISTS, so this can run on each start against an existing file. The
// index supports lookups of uploaded documents by guid together with veskFactorId.
void EnsureSchema(sqlite3* db) {
    SqlExec(db, R"(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS groups(ID INTEGER PRIMARY KEY, code TEXT, name TEXT);
CREATE TABLE IF NOT EXISTS goods(ID INTEGER PRIMARY KEY, code TEXT, name TEXT, barcode TEXT,
  grp INTEGER, price INTEGER, oldPrice INTEGER, webDis INTEGER, imgEx TEXT, withoutTax INTEGER,
  remain REAL);
CREATE TABLE IF NOT EXISTS customers(ID INTEGER PRIMARY KEY, name TEXT, ldr TEXT, dpt TEXT,
  dtd TEXT, fullCode TEXT, mobile TEXT, addr TEXT, grp INTEGER, remainAcc INTEGER);
CREATE TABLE IF NOT EXISTS posbank(ID INTEGER PRIMARY KEY, name TEXT, terminalNo TEXT,
  bankId INTEGER, bankAccId INTEGER, fundId INTEGER, isNow INTEGER);
CREATE TABLE IF NOT EXISTS users(ID INTEGER PRIMARY KEY, name TEXT, un TEXT, pw TEXT);
CREATE TABLE IF NOT EXISTS documents(factorId INTEGER PRIMARY KEY AUTOINCREMENT,
  factorNo INTEGER NOT NULL, guid TEXT NOT NULL, veskFactorId INTEGER NOT NULL,
  query TEXT NOT NULL, body BLOB NOT NULL, timesReceived INTEGER NOT NULL DEFAULT 1);
CREATE INDEX IF NOT EXISTS documents_key ON documents(guid, veskFactorId);
)");
}

int CountRows(sqlite3* db, const char* table) {
    // The table name is joined into the SQL text; the callers here pass only fixed table names. A
    // statement that returns no row gives 0.
    Stmt q(db, (std::string("select count(*) from ") + table).c_str());
    return q.step() ? sqlite3_column_int(q.s, 0) : 0;
}

// Raising goods to at least 1 and customers to at least 2 happens before the size check, so a
// request for 0 goods compares against 1 and avoids a rebuild on every call.
void EnsureDemoData(sqlite3* db, int goods, int customers, bool force, bool single) {
    goods = std::max(goods, 1);
    customers = std::max(customers, 2);
    // The expected group and card-reader counts must match what the body below inserts: 6 groups
    // and 2 readers normally, 1 of each in single mode. Otherwise the check fails every time and
    // the catalogue is rebuilt on every call.
    if (!force && CountRows(db, "goods") == goods && CountRows(db, "customers") == customers &&
        CountRows(db, "groups") == (single ? 1 : 6) && CountRows(db, "posbank") == (single ? 1 : 2))
        return;

    // IMMEDIATE takes the write lock before the deletes. This makes the wipe and refill one unit,
    // and the catch below rolls it back completely.
    SqlExec(db, "BEGIN IMMEDIATE");
    try {
        // meta and documents are not cleared, so uploaded documents survive a rebuild.
        SqlExec(db, "delete from groups; delete from goods; delete from customers; "
                    "delete from posbank; delete from users;");
        {
            Stmt ins(db, "insert into groups(ID,code,name) values(?,?,?)");
            int id = 1;
            for (const char16_t* g : kGroups) {
                // Group ids run from 1 to 6 and codes from 101 to 106. In single mode the loop
                // stops after group 1, and every goods item is then placed in it.
                ins.num(1, id).text(2, QString::number(100 + id)).text(3, u16(g)).run();
                if (single) break;
                ++id;
            }
        }
        {
            Stmt ins(db, "insert into goods(ID,code,name,barcode,grp,price,oldPrice,webDis,imgEx,"
                         "withoutTax,remain) values(?,?,?,?,?,?,?,?,?,?,?)");
            // Goods ids run from 1 to goods. Item i takes menu entry i%36, and each later pass
            // through the menu adds a suffix to the name and 1000 to the price. For example, i =
            // 40 gives menu entry 4 on round 1, named with " 2" and priced 98000+1000 = 99000.
            for (int i = 0; i < goods; ++i) {
                const MenuItem& m = kMenu[i % kMenuSize];
                const qint64 id = i + 1;
                const int round = i / kMenuSize;
                const QString name = round == 0 ? u16(m.name) : u16(m.name) + QStringLiteral(" ") + QString::number(round + 1);
                // Every seventh item, starting at i = 3, is discounted. Its sale price is 90% of
                // the list price and oldPrice keeps the list price, so i = 3 sells at 85500 with
                // an old price of 95000. Undiscounted items store oldPrice 0.
                const bool discounted = i % 7 == 3;
                const qint64 price = m.price + round * 1000;
                ins.num(1, id)
                    .text(2, QString::number(1000 + id))
                    .text(3, name)
                    .text(4, Barcode(id))
                    .num(5, single ? 1 : m.group)
                    .num(6, discounted ? price * 9 / 10 : price)
                    .num(7, discounted ? price : 0)
                    .num(8, discounted ? 1 : 0)
                    .text(9, i % 4 == 3 ? QString() : QStringLiteral(".jpg"))
                    .num(10, m.group == 2 && i % kMenuSize == 15 ? 1 : 0)  // bottled water is tax-free
                    .num(11, 50 + (i * 7) % 120)
                    .run();
            }
        }
        {
            Stmt ins(db, "insert into customers(ID,name,ldr,dpt,dtd,fullCode,mobile,addr,grp,remainAcc) "
                         "values(?,?,?,?,?,?,?,?,?,?)");
            // Row 0 is the cash customer with no mobile or address. Rows 1 and 2 carry names with
            // '%', and row 2 also has doubled blanks, to exercise the percent-encoding in
            // CustomersJson. Later rows combine first name i%12 with last name (i*3)%10.
            for (int i = 0; i < customers; ++i) {
                const qint64 id = i + 1;
                // Names with '%' and repeated blanks come through whole.
                const QString name = i == 0   ? QStringLiteral("مشتری نقدی")
                                     : i == 1 ? QStringLiteral("فروشگاه 100% ارگانیک")
                                     : i == 2 ? QStringLiteral("شرکت  %D9%85  پارس")
                                              : u16(kFirstNames[i % 12]) + QStringLiteral(" ") + u16(kLastNames[(i * 3) % 10]);
                // The code part is the id padded to four digits, and fullCode prefixes it with the
                // ledger and department codes; id 7 gives dtd 0007 and fullCode 103010007.
                const QString dtd = QStringLiteral("%1").arg(id, 4, 10, QLatin1Char('0'));
                ins.num(1, id)
                    .text(2, name)
                    .text(3, QStringLiteral("103"))
                    .text(4, QStringLiteral("01"))
                    .text(5, dtd)
                    .text(6, QStringLiteral("10301") + dtd)
                    .text(7, i == 0 ? QString() : QStringLiteral("0912%1").arg(1000000 + i * 7919 % 9000000, 7, 10, QLatin1Char('0')))
                    .text(8, i == 0 ? QString() : u16(kStreets[i % 4]) + QString::number(i + 2))
                    .num(9, 1)
                    .num(10, i % 5 == 2 ? -250000 : 0)
                    .run();
            }
        }
        SqlExec(db, "insert into posbank(ID,name,terminalNo,bankId,bankAccId,fundId,isNow) values"
                    "(1,'کارتخوان ملت','10457821',1,11,1,1)");
        // The second card reader exists only outside single mode, which keeps the posbank count at
        // the 1 or 2 that the size check expects.
        if (!single) SqlExec(db, "insert into posbank(ID,name,terminalNo,bankId,bankAccId,fundId,isNow) values"
                                 "(2,'کارتخوان سامان','20884513',2,12,1,0)");
        // Passwords are stored as the lowercase hex SHA-256 of fixed texts, and UsersJson sends
        // them out unchanged.
        const QByteArray pw1 = QCryptographicHash::hash("demo-cashier-1", QCryptographicHash::Sha256).toHex();
        const QByteArray pw2 = QCryptographicHash::hash("demo-cashier-2", QCryptographicHash::Sha256).toHex();
        Stmt users(db, "insert into users(ID,name,un,pw) values(?,?,?,?)");
        users.num(1, 1).text(2, QStringLiteral("مدیر کافه")).text(3, QStringLiteral("demo")).text(4, QString::fromLatin1(pw1)).run();
        users.num(1, 2).text(2, QStringLiteral("صندوقدار صبح")).text(3, QStringLiteral("cashier")).text(4, QString::fromLatin1(pw2)).run();
        SqlExec(db, "COMMIT");
    } catch (...) {
        // Any failure, including one from Stmt, undoes the partial rebuild before the exception is
        // passed on to the caller.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Each group is a top-level group: type 8 with its parent fields set to -1. The name is
// percent-encoded and all other values are fixed texts.
std::string GroupsJson(sqlite3* db) {
    rapidjson::StringBuffer buf;
    Writer w(buf);
    w.StartArray();
    Stmt q(db, "select ID,code,name from groups order by ID");
    while (q.step()) {
        w.StartObject();
        Member(w, "ID", q.col(0));
        Member(w, "STFD_DateCreated", "1403/01/10");
        Member(w, "STFD_TimeCreated", "09:30:00");
        Member(w, "STFD_DateModified", "1403/01/10");
        Member(w, "STFD_TimeModified", "09:30:00");
        Member(w, "STFD_UserCreated", "1");
        Member(w, "STFD_UserModified", "1");
        Member(w, "STFD_Code", q.col(1));
        Member(w, "STFD_Name", FormEncode(QString::fromUtf8(q.col(2)), false));
        Member(w, "STFD_Typ", "8");
        Member(w, "STFD_MainGRP", "-1");
        Member(w, "STFD_Sec1GRP", "-1");
        Member(w, "STFD_RatioTyp", "0");
        Member(w, "STFD_Ratio", "0");
        Member(w, "STFD_Use", "1");
        Member(w, "STFD_CatID", "0");
        w.EndObject();
    }
    w.EndArray();
    return buf.GetString();
}

// Reader rows are sent with the active flag taken from isNow. The reader name is percent-encoded,
// while the terminal, account and fund numbers are sent as stored.
std::string PosBankJson(sqlite3* db) {
    rapidjson::StringBuffer buf;
    Writer w(buf);
    w.StartArray();
    Stmt q(db, "select ID,name,terminalNo,bankId,bankAccId,fundId,isNow from posbank order by ID");
    while (q.step()) {
        w.StartObject();
        Member(w, "ID", q.col(0));
        Member(w, "PBnk_DateCreated", "1403/01/10");
        Member(w, "PBnk_DateModified", "1403/01/10");
        Member(w, "PBnk_TimeCreated", "09:30:00");
        Member(w, "PBnk_TimeModified", "09:30:00");
        Member(w, "PBnk_UserCreated", "1");
        Member(w, "PBnk_UserModified", "1");
        Member(w, "PBnk_TerminalNo", q.col(2));
        Member(w, "PBnk_DispName", FormEncode(QString::fromUtf8(q.col(1)), false));
        Member(w, "PBnk_Now", q.col(6));
        Member(w, "PBnk_NoActive", "0");
        Member(w, "PBnk_BankAccID", q.col(4));
        Member(w, "PBnk_FundID", q.col(5));
        Member(w, "bankId", q.col(3));
        Member(w, "PBnk_DailyPrice", "0");
        w.EndObject();
    }
    w.EndArray();
    return buf.GetString();
}

// Name and user name are percent-encoded; the stored hash goes out as is.
std::string UsersJson(sqlite3* db) {
    rapidjson::StringBuffer buf;
    Writer w(buf);
    w.StartArray();
    Stmt q(db, "select ID,name,un,pw from users order by ID");
    while (q.step()) {
        w.StartObject();
        Member(w, "ID", q.col(0));
        Member(w, "Usr_DateCreated", "1403/01/10");
        Member(w, "Usr_DateModified", "1403/01/10");
        Member(w, "Usr_TimeCreated", "09:30:00");
        Member(w, "Usr_TimeModified", "09:30:00");
        Member(w, "Usr_UserCreated", "1");
        Member(w, "Usr_UserModified", "1");
        Member(w, "Usr_Name", FormEncode(QString::fromUtf8(q.col(1)), false));
        Member(w, "Usr_UN", FormEncode(QString::fromUtf8(q.col(2)), false));
        Member(w, "Usr_PW", q.col(3));
        w.EndObject();
    }
    w.EndArray();
    return buf.GetString();
}

std::string CustomersJson(sqlite3* db) {
    rapidjson::StringBuffer buf;
    Writer w(buf);
    w.StartArray();
    Stmt q(db, "select ID,name,ldr,dpt,dtd,fullCode,mobile,addr,grp,remainAcc from customers order by ID");
    int count = 0;
    // Stays "0" when the table is empty, so the summary then reads topId "0" and recCount "0".
    QByteArray lastId = "0";
    while (q.step()) {
        w.StartObject();
        Member(w, "ID", q.col(0));
        // Texts travel percent-encoded, as the service sends them: a name may hold '%' and blanks.
        for (const auto& [key, col] : {std::pair{"DTD_Name", 1}, {"DTD_LDRCode", 2}, {"DTD_DPTCode", 3}, {"DTD_Code", 4},
                                       {"DTD_FullCode", 5}, {"CDMT_Mobile", 6}})
            Member(w, key, FormEncode(QString::fromUtf8(q.col(col)), false));
        Member(w, "CDMT_BaleID", "");
        Member(w, "CIF_Addr", FormEncode(QString::fromUtf8(q.col(7)), false));
        Member(w, "CD_Grp", q.col(8));
        Member(w, "RemainAcc", q.col(9));
        w.EndObject();
        // Copied into a QByteArray because the column pointer becomes invalid at the next step.
        lastId = q.col(0);
        ++count;
    }
    // The list ends with a summary element, not a record.
    w.StartObject();
    // Uses the last ID written; because the query sorts by ID this is the largest one, not
    // necessarily the row count.
    Member(w, "topId", lastId.constData());
    Member(w, "recCount", QString::number(count));
    w.EndObject();
    w.EndArray();
    return buf.GetString();
}

std::string GoodsJson(sqlite3* db) {
    rapidjson::StringBuffer buf;
    // Each goods object takes roughly this many bytes, so reserving up front avoids growing the
    // buffer repeatedly for large catalogues.
    buf.Reserve(static_cast<size_t>(CountRows(db, "goods")) * 1600);
    Writer w(buf);
    w.StartArray();
    Stmt q(db, "select ID,code,name,barcode,grp,price,oldPrice,webDis,imgEx,withoutTax,remain from goods order by ID");
    static const char* const kZero32[] = {
        "STF_PartUnit", "STF_TotalUnit", "STF_BoxCount", "STF_MeasUnit", "STF_SettTime", "STF_CalcType",
        "STF_SalePriceTyp", "STF_BuyPriceTyp", "STF_OfTotal", "STF_Third", "STF_ProdType", "STF_Services",
        "STF_MinCash", "STF_MinCashNo", "STF_MaxCash", "STF_MaxCashNo", "STF_SaleLess", "STF_SaleLessNo",
        "STF_SaleMore", "STF_SaleMoreNo", "STF_SaleType", "STF_NotSalePrint", "STF_BR_Count", "STF_Web_Rate",
        "STF_StoreID2", "STF_HaveLen"};
    static const char* const kZeroReal[] = {"STF_PercOfBuy", "STF_VisitorPer", "STF_BarcodePerc", "STF_PerCost",
                                            "STF_FirstCount", "STF_BuyCount", "STF_SaleCount", "STF_SumStore2"};
    int count = 0;
    QByteArray lastId = "0";
    while (q.step()) {
        // Copied once because the price is written three times and is also parsed for the buy
        // price.
        const QByteArray price = q.col(5);
        w.StartObject();
        Member(w, "ID", q.col(0));
        Member(w, "STF_DateStamp", "1403/01/10");
        Member(w, "STF_TimeStamp", "09:30:00");
        Member(w, "STF_UserID", "1");
        Member(w, "STF_Code", q.col(1));
        // Unlike the other lists, goods names are sent as plain UTF-8 text without
        // percent-encoding.
        Member(w, "STF_Name", q.col(2));
        Member(w, "STF_GRP", q.col(4));
        Member(w, "STF_GRPSec1", "-1");
        Member(w, "STF_GRPSec2", "-1");
        Member(w, "STF_Barcode", q.col(3));
        Member(w, "STF_Barcode2", "");
        Member(w, "STF_FarsiDes", q.col(2));
        Member(w, "STF_LatinDes", "");
        Member(w, "STF_LatinName", "");
        Member(w, "STF_PrintName", q.col(2));
        Member(w, "STF_Web_MetaKeyword", "");
        Member(w, "STF_Web_MetaContent", "");
        Member(w, "STF_ImgEx", q.col(8));
        for (const char* k : kZero32) Member(w, k, "0");
        Member(w, "STF_WithoutTax", q.col(9));
        // The buy price is derived as 60% of the sale price with integer division; a price of
        // 95000 gives 57000.
        Member(w, "STF_BuyPrice", QString::number(price.toLongLong() * 6 / 10));
        Member(w, "STF_Web_Dis", q.col(7));
        Member(w, "STF_Web_view", "1");
        Member(w, "STF_StoreID1", "1");
        Member(w, "STF_SalePrice", price.constData());
        Member(w, "STF_SalePrice2", price.constData());
        Member(w, "STF_Web_OldSalePrice", q.col(6));
        Member(w, "STF_LifoPrice", "0");
        Member(w, "STF_FifoPrice", "0");
        Member(w, "STF_AvePrice", "0");
        Member(w, "STF_MarkShift", "0");
        for (const char* k : kZeroReal) Member(w, k, "0");
        Member(w, "STF_SumStore1", q.col(10));
        Member(w, "STF_Remain", q.col(10));
        w.EndObject();
        lastId = q.col(0);
        ++count;
    }
    w.StartObject();
    Member(w, "topId", lastId.constData());
    Member(w, "recCount", QString::number(count));
    w.EndObject();
    w.EndArray();
    // Built from the explicit size rather than from a C string, matching the reserved buffer.
    return std::string(buf.GetString(), buf.GetSize());
}

// An unknown id and a NULL name both come back as an empty string.
QString GoodsName(sqlite3* db, qint64 id) {
    Stmt q(db, "select name from goods where ID = ?");
    q.num(1, id);
    return q.step() ? QString::fromUtf8(q.col(0)) : QString();
}

// Built on the first call and kept in a static. The single text entry uses CRLF line ends.
QByteArray NotesArchive() {
    static const QByteArray notes =
        QStringLiteral("نسخه نمایشی سرویس مرجع تولکا\r\nاین بسته فایل برنامه ندارد.\r\n").toUtf8();
    return BuildZip({{"notes.txt", notes, false, 0644}});
}

}  // namespace tolka::refservice
