#include "sync/MasterData.h"

#include "store/Database.h"
#include "sync/Answers.h"
#include "sync/Requests.h"
#include "sync/ServiceAddresses.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>
#include <QStringList>
#include <optional>
#include <vector>

namespace tolka {

namespace {

enum class Kind { Text, Int32, Int64, Real };

struct Field {
    const char* key;     // member of the record
    const char* column;  // column of the table
    Kind kind;
    QVariant def;        // invalid: required
    bool decoded = false;
};

Field text(const char* k, const char* c, bool decoded = false) { return {k, c, Kind::Text, QString(), decoded}; }
Field required(const char* k, const char* c, bool decoded = false) { return {k, c, Kind::Text, QVariant(), decoded}; }
Field i32(const char* k, qint64 d = 0) { return {k, k, Kind::Int32, d}; }
Field i64(const char* k, qint64 d = 0) { return {k, k, Kind::Int64, d}; }
Field real(const char* k) { return {k, k, Kind::Real, 0.0}; }

const std::vector<Field>& fieldsOf(MasterTable t) {
    static const std::vector<Field> customers = {
        required("DTD_Name", "DTD_Name", true), text("DTD_LDRCode", "ldr", true), text("DTD_DPTCode", "dpt", true),
        text("DTD_Code", "dtd", true), text("DTD_FullCode", "DTD_FullCode", true), text("CDMT_Mobile", "mobile", true),
        text("CDMT_BaleID", "bale", true), text("CIF_Addr", "addr", true), {"CD_Grp", "accGrp", Kind::Int32, 1},
        {"RemainAcc", "RemainAcc", Kind::Int64, 0}};
    static const std::vector<Field> stuff = [] {
        std::vector<Field> f = {required("STF_DateStamp", "STF_DateStamp")};
        for (const char* k : {"STF_TimeStamp", "STF_Code", "STF_Name", "STF_Barcode", "STF_Barcode2", "STF_FarsiDes",
                              "STF_LatinDes", "STF_LatinName", "STF_PrintName", "STF_Web_MetaKeyword",
                              "STF_Web_MetaContent", "STF_ImgEx"})
            f.push_back(text(k, k));
        f.push_back(i32("STF_UserID", 1));
        f.push_back(i32("STF_GRP", 1));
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
    return users;
}

// A whole number from a JSON number or a text holding one; nothing when it is neither.
std::optional<qint64> readInt(const rapidjson::Value& v) {
    if (v.IsInt64()) return v.GetInt64();
    if (v.IsUint64()) return static_cast<qint64>(v.GetUint64());
    if (v.IsDouble()) return static_cast<qint64>(v.GetDouble());
    if (v.IsString()) {
        bool ok = false;
        const qint64 n = QString::fromUtf8(v.GetString(), v.GetStringLength()).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    if (v.IsBool()) return v.GetBool() ? 1 : 0;
    return std::nullopt;
}

std::optional<double> readReal(const rapidjson::Value& v) {
    if (v.IsNumber()) return v.GetDouble();
    if (v.IsString()) {
        bool ok = false;
        const double d = QString::fromUtf8(v.GetString(), v.GetStringLength()).trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return std::nullopt;
}

struct Skip {};

QVariant valueOf(const rapidjson::Value& rec, const Field& f) {
    const auto it = rec.FindMember(f.key);
    const bool missing = it == rec.MemberEnd() || it->value.IsNull();
    if (missing) {
        if (!f.def.isValid()) throw Skip{};
        return f.def;
    }
    const rapidjson::Value& v = it->value;
    switch (f.kind) {
        case Kind::Text: {
            const QString t = JsonText(&v);
            return f.decoded ? PercentDecode(t, false) : t;
        }
        case Kind::Int32: {
            const auto n = readInt(v);
            if (!n || *n < INT32_MIN || *n > INT32_MAX) throw Skip{};
            return *n;
        }
        case Kind::Int64: {
            const auto n = readInt(v);
            if (!n) throw Skip{};
            return *n;
        }
        case Kind::Real: {
            const auto d = readReal(v);
            if (!d) throw Skip{};
            return *d;
        }
    }
    return {};
}

// Binds one member: texts straight from the parsed answer where they need no decoding.
void bindField(sqlite3_stmt* st, int pos, const rapidjson::Value& rec, const Field& f) {
    const auto it = rec.FindMember(f.key);
    const bool missing = it == rec.MemberEnd() || it->value.IsNull();
    if (!missing && f.kind == Kind::Text && !f.decoded && it->value.IsString()) {
        sqlite3_bind_text(st, pos, it->value.GetString(), int(it->value.GetStringLength()), SQLITE_STATIC);
        return;
    }
    const QVariant v = valueOf(rec, f);
    switch (f.kind) {
        case Kind::Text: {
            const QByteArray u = v.toString().toUtf8();
            sqlite3_bind_text(st, pos, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            return;
        }
        case Kind::Int32:
        case Kind::Int64: sqlite3_bind_int64(st, pos, v.toLongLong()); return;
        case Kind::Real: sqlite3_bind_double(st, pos, v.toDouble()); return;
    }
}

}  // namespace

QList<QPair<QByteArray, QByteArray>> MasterTableFields(MasterTable t) {
    QList<QPair<QByteArray, QByteArray>> out;
    for (const Field& f : fieldsOf(t)) out.append({QByteArray(f.key), QByteArray(f.column)});
    return out;
}

const MasterTableInfo& InfoOf(MasterTable t) {
    static const MasterTableInfo infos[] = {
        {"syncCustomers", "/modals/searchcust", "api=getCustomers&onlyCust=1&resJson=1&topId=0", "Customers", true,
         "در حال بروزرسانی مشتریان ...", "در حال بروزرسانی مشتریان"},
        {"syncStuffs", "/modals/searchstuff", "api=getStuffs&resJson=1&topId=0", "Stuff", true,
         "در حال بروزرسانی کالاها ...", "در حال بروزرسانی کالاها"},
        {"syncStuffDetails", "/api", "cmd=getTblRecs&tblName=StuffDetails", "StuffDetails", false,
         "در حال بروزرسانی مشخصات کالاها ...", "در حال بروزرسانی مشخصات کالاها"},
        {"syncPosBank", "/api", "cmd=getTblRecs&tblName=PosBank", "PosBank", false, "در حال بروزرسانی کارتخوان ها ...",
         "در حال بروزرسانی کارتخوان ها"},
        {"syncUsers", "/api", "cmd=getTblRecs&tblName=UsersTbl&isConfig=1", "UsersTbl", false,
         "در حال بروزرسانی کاربران ...", "در حال بروزرسانی کاربران"},
    };
    return infos[static_cast<int>(t)];
}

DownloadResult ReplaceMasterTable(MasterTable t, const Answer& answer) {
    DownloadResult r;
    if (!answer.isArray()) {
        // A one-record list reaches here as that record (the transport unwraps it): nothing to
        // store and nothing wrong. An error object or a made-up transport answer is a failure.
        // Either way the table stays as it was.
        if (answer.isObject() && !answer.root().HasMember("result") && !answer.root().HasMember("error")) return r;
        r.failed = true;
        r.error = answer.text("error");
        if (r.error.isEmpty()) r.error = QStringLiteral("the service did not answer a list");
        return r;
    }
    const MasterTableInfo& info = InfoOf(t);
    const std::vector<Field>& fields = fieldsOf(t);
    QStringList columns{QStringLiteral("ID")};
    for (const Field& f : fields) columns << QLatin1String(f.column);
    const QSqlDatabase db = Db();
    WriteTransaction tx(db);
    Exec(db, QStringLiteral("delete from ") + QLatin1String(info.table));
    // A hundred thousand goods rows: values go from the parsed answer straight into one prepared
    // statement on this connection's own handle, inside the transaction above.
    sqlite3* raw = nullptr;
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) raw = *static_cast<sqlite3* const*>(handle.constData());
    if (!raw) throw DbError(QStringLiteral("the store has no SQLite handle"));
    const QByteArray sql = QStringLiteral("insert into %1(%2) values(%3)")
                               .arg(QLatin1String(info.table), columns.join(QLatin1Char(',')),
                                    QStringList(QList<QString>(columns.size(), QStringLiteral("?"))).join(QLatin1Char(',')))
                               .toUtf8();
    sqlite3_stmt* ins = nullptr;
    if (sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &ins, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(raw)));
    const rapidjson::Value& list = answer.root();
    rapidjson::SizeType end = list.Size();
    if (info.dropLast && end > 0) --end;
    for (rapidjson::SizeType i = 0; i < end; ++i) {
        const rapidjson::Value& rec = list[i];
        try {
            if (!rec.IsObject()) throw Skip{};
            const auto idIt = rec.FindMember("ID");
            if (idIt == rec.MemberEnd()) throw Skip{};
            const auto id = readInt(idIt->value);
            if (!id) throw Skip{};
            sqlite3_bind_int64(ins, 1, *id);
            for (size_t k = 0; k < fields.size(); ++k) bindField(ins, int(k) + 2, rec, fields[k]);
            const int rc = sqlite3_step(ins);
            sqlite3_reset(ins);
            if (rc != SQLITE_DONE) throw Skip{};
            ++r.stored;
        } catch (const Skip&) {
            sqlite3_reset(ins);
            ++r.skipped;
        }
        sqlite3_clear_bindings(ins);
    }
    sqlite3_finalize(ins);
    tx.commit();
    r.replaced = true;
    return r;
}

DownloadResult DownloadMasterTable(MasterTable t) {
    const MasterTableInfo& info = InfoOf(t);
    AnswerPtr answer = SendPostToHost(false, OnlineServiceAddress() + QLatin1String(info.path),
                                      QLatin1String(info.command), QString());
    try {
        return ReplaceMasterTable(t, *answer);
    } catch (const DbError& e) {
        DownloadResult r;
        r.failed = true;
        r.error = e.text();
        return r;
    }
}

}  // namespace tolka
