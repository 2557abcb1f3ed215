/*
 * Replaces the local copy of each master table with the list the online service sends. Each table
 * has a field list that maps record members to columns, with a kind and a default for each.
 * TableReplacement binds records through one prepared statement into a TEMP staging table, then
 * swaps them into the store in one short write transaction. Large lists are streamed through
 * ListReader, which rebuilds one record at a time and holds back the last element; already-parsed
 * answers go through ReplaceMasterTable. Unreadable records are skipped and counted, and a list
 * that would empty a populated table without stating zero records leaves the table as it was.
 */
#include "sync/MasterData.h"

#include "store/Database.h"
#include "sync/Answers.h"
#include "sync/Requests.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>
#include <QStringList>
#include <rapidjson/reader.h>
#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolka {

namespace {

// How a member is read and bound: Int32 values outside the 32-bit range drop the record, Int64
// takes any whole number, Real takes a double.
enum class Kind { Text, Int32, Int64, Real };

// A def that is not valid makes the member required: a record where it is missing or null is
// skipped whole. `decoded` texts are percent-decoded before they are stored.
struct Field {
    const char* key;     // member of the record
    const char* column;  // column of the table
    Kind kind;
    QVariant def;        // invalid: required
    bool decoded = false;
};

// text stores "" for a missing member and required has no default; i32, i64 and real use the key
// as the column name too and default to 0 unless given.
Field text(const char* k, const char* c, bool decoded = false) { return {k, c, Kind::Text, QString(), decoded}; }
Field required(const char* k, const char* c, bool decoded = false) { return {k, c, Kind::Text, QVariant(), decoded}; }
Field i32(const char* k, qint64 d = 0) { return {k, k, Kind::Int32, d}; }
Field i64(const char* k, qint64 d = 0) { return {k, k, Kind::Int64, d}; }
Field real(const char* k) { return {k, k, Kind::Real, 0.0}; }

// Built once on first call. A field's position in its list is also its placeholder position and
// its column's position, so reordering changes the staging layout and the swap together.
const std::vector<Field>& fieldsOf(MasterTable t) {
    static const std::vector<Field> customers = {
        required("DTD_Name", "DTD_Name", true), text("DTD_LDRCode", "ldr", true), text("DTD_DPTCode", "dpt", true),
        text("DTD_Code", "dtd", true), text("DTD_FullCode", "DTD_FullCode", true), text("CDMT_Mobile", "mobile", true),
        text("CDMT_BaleID", "bale", true), text("CIF_Addr", "addr", true), {"CD_Grp", "accGrp", Kind::Int32, 1},
        {"RemainAcc", "RemainAcc", Kind::Int64, 0}};
    // For goods only STF_DateStamp is required; every other member falls back to a default.
    static const std::vector<Field> stuff = [] {
        std::vector<Field> f = {required("STF_DateStamp", "STF_DateStamp")};
        for (const char* k : {"STF_TimeStamp", "STF_Code", "STF_Name", "STF_Barcode", "STF_Barcode2", "STF_FarsiDes",
                              "STF_LatinDes", "STF_LatinName", "STF_PrintName", "STF_Web_MetaKeyword",
                              "STF_Web_MetaContent", "STF_ImgEx"})
            f.push_back(text(k, k));
        f.push_back(i32("STF_UserID", 1));
        f.push_back(i32("STF_GRP", 1));
        // Missing group sections become -1, while the user and main group become 1 and the other
        // whole numbers 0.
        f.push_back(i32("STF_GRPSec1", -1));
        f.push_back(i32("STF_GRPSec2", -1));
        for (const char* k : {"STF_PartUnit", "STF_TotalUnit", "STF_BoxCount", "STF_MeasUnit", "STF_SettTime",
                              "STF_CalcType", "STF_WithoutTax", "STF_SalePriceTyp", "STF_BuyPrice", "STF_BuyPriceTyp",
                              "STF_OfTotal", "STF_Third", "STF_ProdType", "STF_Services", "STF_MinCash", "STF_MinCashNo",
                              "STF_MaxCash", "STF_MaxCashNo", "STF_SaleLess", "STF_SaleLessNo", "STF_SaleMore",
                              "STF_SaleMoreNo", "STF_SaleType", "STF_NotSalePrint", "STF_BR_Count", "STF_Web_Dis",
                              "STF_Web_Rate", "STF_Web_view", "STF_StoreID1", "STF_StoreID2", "STF_HaveLen"})
            f.push_back(i32(k));
        for (const char* k : {"STF_SalePrice", "STF_SalePrice2", "STF_Web_OldSalePrice", "STF_LifoPrice",
                              "STF_FifoPrice", "STF_AvePrice", "STF_MarkShift"})
            f.push_back(i64(k));
        for (const char* k : {"STF_PercOfBuy", "STF_VisitorPer", "STF_BarcodePerc", "STF_PerCost", "STF_FirstCount",
                              "STF_BuyCount", "STF_SaleCount", "STF_SumStore1", "STF_SumStore2", "STF_Remain"})
            f.push_back(real(k));
        return f;
    }();
    static const std::vector<Field> details = [] {
        std::vector<Field> f;
        for (const char* k : {"STFD_DateCreated", "STFD_TimeCreated", "STFD_DateModified", "STFD_TimeModified",
                              "STFD_Code", "STFD_Name"})
            f.push_back(text(k, k, true));
        for (const char* k : {"STFD_UserCreated", "STFD_UserModified", "STFD_Typ", "STFD_MainGRP", "STFD_Sec1GRP",
                              "STFD_RatioTyp", "STFD_Ratio", "STFD_Use", "STFD_CatID"})
            f.push_back(i32(k));
        return f;
    }();
    static const std::vector<Field> posBank = [] {
        std::vector<Field> f;
        for (const char* k : {"PBnk_DateCreated", "PBnk_DateModified", "PBnk_TimeCreated", "PBnk_TimeModified",
                              "PBnk_UserCreated", "PBnk_UserModified", "PBnk_TerminalNo", "PBnk_DispName"})
            f.push_back(text(k, k, true));
        for (const char* k : {"PBnk_Now", "PBnk_NoActive", "PBnk_BankAccID", "PBnk_FundID", "bankId"}) f.push_back(i32(k));
        f.push_back(i64("PBnk_DailyPrice"));
        return f;
    }();
    static const std::vector<Field> users = [] {
        std::vector<Field> f;
        for (const char* k : {"Usr_DateCreated", "Usr_DateModified", "Usr_TimeCreated", "Usr_TimeModified", "Usr_Name",
                              "Usr_UN", "Usr_PW"})
            f.push_back(text(k, k, true));
        for (const char* k : {"Usr_UserCreated", "Usr_UserModified"}) f.push_back(i32(k));
        return f;
    }();
    switch (t) {
        case MasterTable::Customers: return customers;
        case MasterTable::Stuff: return stuff;
        case MasterTable::StuffDetails: return details;
        case MasterTable::PosBank: return posBank;
        case MasterTable::UsersTbl: return users;
    }
    // Reached only for a value outside the enum; keeps every path returning.
    return users;
}

// A text that is plainly a decimal number ("-12", "3.50", spaces around): read without making a
// QString of it, the common case of a long list. Anything else takes Qt's reading.
bool plainDecimal(const char* s, size_t n, bool allowPoint, const char*& b, const char*& e) {
    // Narrows b..e to the text without surrounding spaces or tabs. Example: " -12 " gives "-12"
    // and true, while "3." and "1e5" give false. Whole numbers of at most 17 digits always fit in
    // a qint64.
    b = s;
    e = s + n;
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
    const char* p = b;
    if (p < e && *p == '-') ++p;
    // A lone sign, an empty text and anything longer than 17 characters after the sign take Qt's
    // slower reading.
    if (p == e || e - p > 17) return false;
    bool point = false;
    for (const char* q = p; q < e; ++q) {
        if (*q == '.' && allowPoint && !point && q != p && q + 1 != e) point = true;
        else if (*q < '0' || *q > '9') return false;
    }
    return true;
}

// A whole number from a JSON number or a text holding one; nothing when it is neither.
std::optional<qint64> readInt(const rapidjson::Value& v) {
    // A JSON double is cut toward zero (3.9 gives 3), but the text "3.50" is no whole number: the
    // fast path refuses the point and toLongLong fails. A boolean counts as 1 or 0.
    if (v.IsInt64()) return v.GetInt64();
    if (v.IsUint64()) return static_cast<qint64>(v.GetUint64());
    if (v.IsDouble()) return static_cast<qint64>(v.GetDouble());
    if (v.IsString()) {
        const char *b = nullptr, *e = nullptr;
        if (plainDecimal(v.GetString(), v.GetStringLength(), false, b, e)) {
            qint64 n = 0;
            std::from_chars(b, e, n);
            return n;
        }
        bool ok = false;
        const qint64 n = QString::fromUtf8(v.GetString(), v.GetStringLength()).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    if (v.IsBool()) return v.GetBool() ? 1 : 0;
    return std::nullopt;
}

// Unlike readInt, a boolean is not accepted here and gives nothing.
std::optional<double> readReal(const rapidjson::Value& v) {
    if (v.IsNumber()) return v.GetDouble();
    if (v.IsString()) {
        const char *b = nullptr, *e = nullptr;
        if (plainDecimal(v.GetString(), v.GetStringLength(), true, b, e)) {
            double d = 0;
            std::from_chars(b, e, d);
            return d;
        }
        bool ok = false;
        const double d = QString::fromUtf8(v.GetString(), v.GetStringLength()).trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return std::nullopt;
}

// Thrown to drop the current record; TableReplacement::add catches it and counts the record as
// skipped.
struct Skip {};

// `v` is the record's member for the field, null when the record has none.
QVariant valueOf(const rapidjson::Value* v, const Field& f) {
    // A missing or null member takes the field's default, or drops the record when required.
    // Example: a record whose STF_GRP is 3000000000 is dropped entirely, not stored without that
    // member.
    if (!v || v->IsNull()) {
        if (!f.def.isValid()) throw Skip{};
        return f.def;
    }
    switch (f.kind) {
        case Kind::Text: {
            const QString t = JsonText(v);
            return f.decoded ? PercentDecode(t, false) : t;
        }
        case Kind::Int32: {
            const auto n = readInt(*v);
            if (!n || *n < INT32_MIN || *n > INT32_MAX) throw Skip{};
            return *n;
        }
        case Kind::Int64: {
            const auto n = readInt(*v);
            if (!n) throw Skip{};
            return *n;
        }
        case Kind::Real: {
            const auto d = readReal(*v);
            if (!d) throw Skip{};
            return *d;
        }
    }
    return {};
}

// Binds one member: texts straight from the parsed answer where they need no decoding, numbers
// without a detour through QVariant.
void bindField(sqlite3_stmt* st, int pos, const rapidjson::Value* v, const Field& f) {
    // The fast path binds undecoded strings with SQLITE_STATIC, pointing into the parsed record.
    // add steps the statement before that record is dropped and clears the bindings after. A
    // number given for a text field, and any decoded text, falls through to valueOf.
    const bool missing = !v || v->IsNull();
    if (!missing) {
        switch (f.kind) {
            case Kind::Text:
                if (!f.decoded && v->IsString()) {
                    sqlite3_bind_text(st, pos, v->GetString(), int(v->GetStringLength()), SQLITE_STATIC);
                    return;
                }
                break;
            case Kind::Int32:
            case Kind::Int64: {
                const auto n = readInt(*v);
                if (!n || (f.kind == Kind::Int32 && (*n < INT32_MIN || *n > INT32_MAX))) throw Skip{};
                sqlite3_bind_int64(st, pos, *n);
                return;
            }
            case Kind::Real: {
                const auto d = readReal(*v);
                if (!d) throw Skip{};
                sqlite3_bind_double(st, pos, *d);
                return;
            }
        }
    }
    // Missing members, texts that need decoding and non-string values for text fields. The UTF-8
    // copy is local to this call, so SQLITE_TRANSIENT makes SQLite keep its own copy.
    const QVariant value = valueOf(v, f);
    switch (f.kind) {
        case Kind::Text: {
            const QByteArray u = value.toString().toUtf8();
            sqlite3_bind_text(st, pos, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            return;
        }
        case Kind::Int32:
        case Kind::Int64: sqlite3_bind_int64(st, pos, value.toLongLong()); return;
        case Kind::Real: sqlite3_bind_double(st, pos, value.toDouble()); return;
    }
}

}  // namespace

// Pairs of member name and column name, in the field list's order.
QList<QPair<QByteArray, QByteArray>> MasterTableFields(MasterTable t) {
    QList<QPair<QByteArray, QByteArray>> out;
    for (const Field& f : fieldsOf(t)) out.append({QByteArray(f.key), QByteArray(f.column)});
    return out;
}

// Indexed by the enum's value, so the entries must stay in MasterTable's order.
const MasterTableInfo& InfoOf(MasterTable t) {
    static const MasterTableInfo infos[] = {
        {"syncCustomers", "/modals/searchcust", "api=getCustomers&onlyCust=1&resJson=1&topId=0", "Customers", true,
         "در حال بروزرسانی مشتریان ...", "در حال بروزرسانی مشتریان", "مشتریان"},
        {"syncStuffs", "/modals/searchstuff", "api=getStuffs&resJson=1&topId=0", "Stuff", true,
         "در حال بروزرسانی کالاها ...", "در حال بروزرسانی کالاها", "کالاها"},
        {"syncStuffDetails", "/api", "cmd=getTblRecs&tblName=StuffDetails", "StuffDetails", false,
         "در حال بروزرسانی مشخصات کالاها ...", "در حال بروزرسانی مشخصات کالاها", "مشخصات کالاها"},
        {"syncPosBank", "/api", "cmd=getTblRecs&tblName=PosBank", "PosBank", false, "در حال بروزرسانی کارتخوان ها ...",
         "در حال بروزرسانی کارتخوان ها", "کارتخوان ها"},
        {"syncUsers", "/api", "cmd=getTblRecs&tblName=UsersTbl&isConfig=1", "UsersTbl", false,
         "در حال بروزرسانی کاربران ...", "در حال بروزرسانی کاربران", "کاربران"},
    };
    return infos[static_cast<int>(t)];
}

QString SuspiciousDownloadText(MasterTable t) {
    return QStringLiteral("لیست دریافتی ") + QString::fromUtf8(InfoOf(t).name) +
           QStringLiteral(" خالی بود و اعمال نشد، اطلاعات قبلی حفظ شد");
}

namespace {

// Replaces one table. The downloaded records are first staged in a table of the connection's
// own (TEMP), which takes no lock of the store, however long the service takes to send them;
// only the swap, old rows out and staged rows in, is a write transaction of the store, as short
// as a copy inside SQLite. Each record is bound from the parsed element straight into one
// prepared statement on the connection's own handle.
class TableReplacement {
public:
    // Reaches the connection's raw sqlite3 handle through Qt's driver and throws DbError when the
    // store is not SQLite. Drops any staging table left on this connection, creates it afresh and
    // opens a transaction on it, so the staged inserts are not committed one by one.
    explicit TableReplacement(MasterTable t) : info_(InfoOf(t)), fields_(fieldsOf(t)), db_(Db()) {
        const QVariant handle = db_.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) raw_ = *static_cast<sqlite3* const*>(handle.constData());
        if (!raw_) throw DbError(QStringLiteral("the store has no SQLite handle"));
        QStringList columns{QStringLiteral("ID")};
        for (const Field& f : fields_) columns << QLatin1String(f.column);
        place_.emplace("ID", 0);
        // The map's keys view the static field keys and the literal "ID", so they outlive the
        // object.
        for (size_t k = 0; k < fields_.size(); ++k) place_.emplace(fields_[k].key, int(k) + 1);
        members_.assign(fields_.size() + 1, nullptr);
        columns_ = columns.join(QLatin1Char(','));
        staged_ = QStringLiteral("temp.incoming_") + QLatin1String(info_.table);
        // Untyped columns keep each value as bound; the store's own columns decide at the swap.
        QStringList staging{QStringLiteral("ID INTEGER PRIMARY KEY")};
        for (const Field& f : fields_) staging << QLatin1String(f.column);
        run(QStringLiteral("drop table if exists %1").arg(staged_));
        run(QStringLiteral("create table %1(%2)").arg(staged_, staging.join(QLatin1Char(','))));
        run(QStringLiteral("begin"));
        staging_ = true;
        // One placeholder per column, ID included: a table of ten fields gets eleven.
        const QByteArray sql = QStringLiteral("insert into %1(%2) values(%3)")
                                   .arg(staged_, columns_,
                                        QStringList(QList<QString>(columns.size(), QStringLiteral("?"))).join(QLatin1Char(',')))
                                   .toUtf8();
        if (sqlite3_prepare_v2(raw_, sql.constData(), int(sql.size()), &ins_, nullptr) != SQLITE_OK) fail();
    }
    // Runs on every exit, including an exception and a suspicious list: it rolls back staging that
    // was never committed and drops the staging table. Errors here are ignored.
    ~TableReplacement() {
        sqlite3_finalize(ins_);
        if (staging_) sqlite3_exec(raw_, "rollback", nullptr, nullptr, nullptr);
        const QByteArray drop = QStringLiteral("drop table if exists %1").arg(staged_).toUtf8();
        sqlite3_exec(raw_, drop.constData(), nullptr, nullptr, nullptr);
    }
    TableReplacement(const TableReplacement&) = delete;
    TableReplacement& operator=(const TableReplacement&) = delete;

    // The member pointers are reset for each record. Bind positions are 1-based: ID goes to 1 and
    // field k to k + 2, while members_ holds field k at k + 1. A second record with the same ID
    // breaks the staged primary key, so its step fails and it counts as skipped.
    void add(const rapidjson::Value& rec, DownloadResult& r) {
        try {
            if (!rec.IsObject()) throw Skip{};
            // Each member found once by name (the first of a repeated name, as a lookup finds it).
            std::fill(members_.begin(), members_.end(), nullptr);
            for (auto m = rec.MemberBegin(); m != rec.MemberEnd(); ++m) {
                const auto at = place_.find(std::string_view(m->name.GetString(), m->name.GetStringLength()));
                if (at != place_.end() && !members_[at->second]) members_[at->second] = &m->value;
            }
            // No ID member, or an ID that is not a whole number.
            if (!members_[0]) throw Skip{};
            const auto id = readInt(*members_[0]);
            if (!id) throw Skip{};
            sqlite3_bind_int64(ins_, 1, *id);
            for (size_t k = 0; k < fields_.size(); ++k) bindField(ins_, int(k) + 2, members_[k + 1], fields_[k]);
            const int rc = sqlite3_step(ins_);
            sqlite3_reset(ins_);
            if (rc != SQLITE_DONE) throw Skip{};
            ++r.stored;
        } catch (const Skip&) {
            sqlite3_reset(ins_);
            ++r.skipped;
        }
        // Clearing after every record keeps no binding that points into a record already dropped.
        sqlite3_clear_bindings(ins_);
    }

    // `statedEmpty`: the service said its list holds no records. Without that, a list that
    // would leave a table of rows empty is not applied: the old rows stay (the swap is rolled
    // back) and the download is suspicious.
    void commit(DownloadResult& r, bool statedEmpty) {
        // The insert is finalized before the staging transaction commits. Example: 0 stored and 3
        // skipped against 120 old rows, without a stated empty list, returns before tx.commit().
        // An already empty table (0 deleted) is swapped even when nothing was stored.
        sqlite3_finalize(ins_);
        ins_ = nullptr;
        run(QStringLiteral("commit"));
        staging_ = false;
        WriteTransaction tx(db_);
        const QString table = QStringLiteral("main.") + QLatin1String(info_.table);
        const int deleted = Exec(db_, QStringLiteral("delete from ") + table).numRowsAffected();
        if (r.stored == 0 && deleted > 0 && !statedEmpty) {
            r.suspicious = true;
            r.error = QStringLiteral("the service answered a list without records (%1 elements, %2 skipped) for a table of "
                                     "%3 rows without stating that it is empty; the rows were kept")
                          .arg(r.stored + r.skipped)
                          .arg(r.skipped)
                          .arg(deleted);
            return;
        }
        // The same column list names both sides, so staged values land in the same columns by
        // name.
        Exec(db_, QStringLiteral("insert into %1(%2) select %2 from %3").arg(table, columns_, staged_));
        tx.commit();
        r.replaced = true;
    }

private:
    // Any SQLite failure becomes a DbError carrying SQLite's own message.
    [[noreturn]] void fail() { throw DbError(QString::fromUtf8(sqlite3_errmsg(raw_))); }
    void run(const QString& sql) {
        const QByteArray s = sql.toUtf8();
        if (sqlite3_exec(raw_, s.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) fail();
    }

    // Both refer to static data (InfoOf's table, fieldsOf's vectors), never to copies.
    const MasterTableInfo& info_;
    const std::vector<Field>& fields_;
    // Where each member goes: 0 the ID, k + 1 the field k.
    std::unordered_map<std::string_view, int> place_;
    std::vector<const rapidjson::Value*> members_;
    QSqlDatabase db_;
    sqlite3* raw_ = nullptr;
    sqlite3_stmt* ins_ = nullptr;
    QString columns_;
    QString staged_;
    bool staging_ = false;
};

// The summary element that ends a customer or goods list states how many records it holds:
// only a summary saying 0 makes an empty list believable.
bool StatesNoRecords(const rapidjson::Value& summary) {
    // recCount may come as a number or as a numeric text; "0" counts as stating no records.
    if (!summary.IsObject()) return false;
    const auto it = summary.FindMember("recCount");
    if (it == summary.MemberEnd()) return false;
    const auto n = readInt(it->value);
    return n && *n == 0;
}

// One pass over a record list, without a tree of the whole list: the events of one record are
// kept (its texts copied aside, since the parser's own buffer moves on) and replayed into a
// small tree of that record alone, which is bound and dropped. One record is held back so the
// list's trailing summary element can be left out.
class ListReader {
public:
    // Handler for rapidjson::Reader. depth_ is 0 outside the list, 1 inside the top array and 2 or
    // more inside an element. Any handler returning false stops the parser with an error, which
    // ReadRecordList turns into a failed download.
    ListReader(TableReplacement& out, DownloadResult& r, bool dropLast) : out_(out), r_(r), dropLast_(dropLast) {}
    int elements() const { return elements_; }
    bool statesNoRecords() const { return statesNoRecords_; }

    bool Null() { return scalar({Ev::Null}); }
    bool Bool(bool b) { return scalar({Ev::Bool, 0, 0, b ? 1 : 0}); }
    bool Int(int i) { return scalar({Ev::Int64, 0, 0, i}); }
    bool Uint(unsigned u) { return scalar({Ev::Int64, 0, 0, qint64(u)}); }
    bool Int64(int64_t i) { return scalar({Ev::Int64, 0, 0, i}); }
    bool Uint64(uint64_t u) { return scalar({Ev::Uint64, 0, 0, 0, 0, u}); }
    bool Double(double d) { return scalar({Ev::Double, 0, 0, 0, d}); }
    // Called only when numbers are parsed as strings, which ReadRecordList does not ask for;
    // refusing keeps such input from passing silently.
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    // A root that is a string is refused. A bare string element still counts as an element and is
    // later skipped, since it is no object.
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (depth_ == 0) return false;
        text(Ev::String, s, n);
        if (depth_ == 1) elementDone();
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        text(Ev::Key, s, n);
        return true;
    }
    bool StartObject() { return open(Ev::StartObject); }
    bool StartArray() { return open(Ev::StartArray); }
    bool EndObject(rapidjson::SizeType n) { return close({Ev::EndObject, 0, n}); }
    // Example with the summary dropped: for [A, B, S], A is flushed when B ends and B when S ends,
    // then S is read only for recCount. elements() reports 3.
    bool EndArray(rapidjson::SizeType n) {
        if (depth_ == 1) {
            --depth_;
            // The element held back is the last: the summary when the list has one.
            if (held_ && !dropLast_) flushHeld();
            else if (held_) statesNoRecords_ = heldStatesNoRecords();
            return true;
        }
        return close({Ev::EndArray, 0, n});
    }

    // Replays one record's events into `doc` (Document::Populate).
    bool operator()(rapidjson::Document& doc) const {
        for (const Event& e : replay_.events) {
            const char* s = replay_.text.data() + e.at;
            switch (e.type) {
                case Ev::Null: doc.Null(); break;
                case Ev::Bool: doc.Bool(e.i != 0); break;
                case Ev::Int64: doc.Int64(e.i); break;
                case Ev::Uint64: doc.Uint64(e.u); break;
                case Ev::Double: doc.Double(e.d); break;
                case Ev::String: doc.String(s, e.n, false); break;
                case Ev::Key: doc.Key(s, e.n, false); break;
                case Ev::StartObject: doc.StartObject(); break;
                case Ev::StartArray: doc.StartArray(); break;
                case Ev::EndObject: doc.EndObject(e.n); break;
                case Ev::EndArray: doc.EndArray(e.n); break;
            }
        }
        return true;
    }

private:
    enum class Ev { Null, Bool, Int64, Uint64, Double, String, Key, StartObject, StartArray, EndObject, EndArray };
    // Numbers sit in i, d or u by type. Texts are kept as an offset into Record::text rather than
    // a pointer, because appending to that string can move its buffer.
    struct Event {
        Ev type;
        size_t at = 0;  // where its text starts in the record's texts
        rapidjson::SizeType n = 0;
        qint64 i = 0;
        double d = 0;
        uint64_t u = 0;
    };
    struct Record {
        std::vector<Event> events;
        std::string text;
        void clear() {
            events.clear();
            text.clear();
        }
    };

    void text(Ev type, const char* s, rapidjson::SizeType n) {
        Event e{type, current_.text.size(), n};
        current_.text.append(s, n);
        current_.events.push_back(e);
    }
    bool scalar(const Event& e) {
        if (depth_ == 0) return false;  // the root is no list
        current_.events.push_back(e);
        if (depth_ == 1) elementDone();
        return true;
    }
    // At depth 0 only the list's own array is accepted, and it is not recorded as an event.
    bool open(Ev type) {
        if (depth_ == 0) {
            if (type != Ev::StartArray) return false;
            depth_ = 1;
            return true;
        }
        ++depth_;
        current_.events.push_back({type});
        return true;
    }
    // Coming back to depth 1 means the element just closed is complete.
    bool close(const Event& e) {
        current_.events.push_back(e);
        if (--depth_ == 1) elementDone();
        return true;
    }
    // The previous element is flushed before this one is held, so at most one waits. The swap
    // moves buffers without copying them.
    void elementDone() {
        ++elements_;
        if (held_) flushHeld();
        held_ = true;
        std::swap(heldRecord_, current_);
        current_.clear();
    }
    // Clearing the pool frees the previous record's tree, whose Document ended with the last
    // flush, so memory stays at about one record.
    void populateHeld(rapidjson::Document& doc) {
        std::swap(replay_, heldRecord_);
        heldRecord_.clear();
        pool_.Clear();
        doc.Populate(*this);
    }
    void flushHeld() {
        held_ = false;
        rapidjson::Document doc(&pool_);
        populateHeld(doc);
        out_.add(doc, r_);
    }
    bool heldStatesNoRecords() {
        held_ = false;
        rapidjson::Document doc(&pool_);
        populateHeld(doc);
        return StatesNoRecords(doc);
    }

    TableReplacement& out_;
    DownloadResult& r_;
    bool dropLast_;
    int depth_ = 0;
    int elements_ = 0;
    bool held_ = false;
    bool statesNoRecords_ = false;
    Record current_, heldRecord_, replay_;
    rapidjson::MemoryPoolAllocator<> pool_;
};

// Reads a record list from `in` (a RapidJSON stream) into the table; `transferFailure` says,
// once the parser stopped, whether the bytes stopped coming because the transfer failed.
template <class Stream>
DownloadResult ReadRecordList(MasterTable t, Stream& in, const std::function<QString()>& transferFailure) {
    DownloadResult r;
    TableReplacement out(t);
    ListReader reader(out, r, InfoOf(t).dropLast);
    rapidjson::Reader parser;
    parser.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag>(in, reader);
    // Asked only after the parser stops: a cut transfer often looks like broken JSON, and its own
    // reason is reported instead of "Invalid JSON".
    const QString cut = transferFailure ? transferFailure() : QString();
    if (parser.HasParseError() || !cut.isEmpty()) {
        // Nothing is swapped in: the table stays as it was.
        r = DownloadResult{};
        r.failed = true;
        r.error = cut.isEmpty() ? QStringLiteral("Invalid JSON") : cut;
        return r;
    }
    out.commit(r, reader.statesNoRecords());
    return r;
}

}  // namespace

// Example: five elements, with the last as summary, give four records, and list[4] is checked for
// recCount. An empty list never counts as stated empty, since nothing is left to be the summary.
DownloadResult ReplaceMasterTable(MasterTable t, const Answer& answer) {
    DownloadResult r;
    if (!answer.isArray()) {
        // An error object or a made-up transport answer: the table stays as it was.
        r.failed = true;
        r.error = answer.text("error");
        if (r.error.isEmpty()) r.error = QStringLiteral("the service did not answer a list");
        return r;
    }
    const MasterTableInfo& info = InfoOf(t);
    TableReplacement out(t);
    const rapidjson::Value& list = answer.root();
    rapidjson::SizeType end = list.Size();
    if (info.dropLast && end > 0) --end;
    for (rapidjson::SizeType i = 0; i < end; ++i) out.add(list[i], r);
    out.commit(r, info.dropLast && end < list.Size() && StatesNoRecords(list[end]));
    return r;
}

DownloadResult ReplaceMasterTableFromBytes(MasterTable t, const QByteArray& utf8) {
    // A leading UTF-8 byte order mark is stepped over, because the parser would refuse it.
    const qsizetype bom = utf8.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // QByteArray's text always ends with a terminator, where the parser stops.
    rapidjson::StringStream in(utf8.constData() + bom);
    return ReadRecordList(t, in, {});
}

// `streamed` is set only when the list arrived through the streaming callback; otherwise the
// answer came whole and is applied from its parsed tree. A DbError from staging or the swap
// becomes a failed result, and other exceptions pass to the caller.
DownloadResult DownloadMasterTable(const sync::ServiceContext& services, MasterTable t) {
    const MasterTableInfo& info = InfoOf(t);
    std::optional<DownloadResult> streamed;
    try {
        // A large list is read record by record while it arrives; a small one comes parsed.
        AnswerPtr answer = StreamListFromHost(services, services.onlineService() + QLatin1String(info.path),
                                              QLatin1String(info.command), [&streamed, t](ListByteStream& in) {
                                                  streamed = ReadRecordList(t, in, [&in] { return in.transferFailure(); });
                                              });
        if (streamed) return *streamed;
        return ReplaceMasterTable(t, *answer);
    } catch (const DbError& e) {
        DownloadResult r;
        r.failed = true;
        r.error = e.text();
        return r;
    }
}

}  // namespace tolka
