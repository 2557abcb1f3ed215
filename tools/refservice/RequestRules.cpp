/*
 * Checks a request's raw query text and an uploaded document body against fixed shapes, returning
 * an empty string when acceptable and otherwise the reason. A rule table, built once on first use,
 * lists for each path and command the parameters in the only order accepted, which may be left out
 * and which must be whole numbers. CheckRequestQuery splits the raw query into name/value pieces
 * and walks them against the matching rule with a cursor that only moves forward, checking each
 * value's encoding and number form. CheckDocumentBody parses the body with RapidJSON and checks
 * its list shape and the members of each item and payment.
 */
#include "RequestRules.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <rapidjson/document.h>

namespace tolka::refservice {

namespace {

// One expected query parameter; `optional` lets it be absent, and `number` requires its
// still-encoded value to be a whole number.
struct Param {
    const char* name;
    bool optional = false;
    bool number = false;
};

// The parameters of one path and command pair, listed in the only order a query may send them.
struct Rule {
    const char* path;
    const char* command;
    QList<Param> params;
};

// Shorthands for the rule table: required text, required number, optional text.
Param req(const char* n) { return {n, false, false}; }
Param num(const char* n) { return {n, false, true}; }
Param opt(const char* n) { return {n, true, false}; }

const QList<Rule>& Rules() {
    // A function-local static builds the table once, on the first call, whatever the order of
    // static initialization.
    static const QList<Rule> rules = [] {
        QList<Rule> r;
        r.append({"/api", "getAppSett", {req("cmd"), num("appId"), num("updNo"), num("tolkaId")}});
        r.append({"/api", "loginUser",
                  {req("cmd"), num("tolkaid"), req("user"), req("pass"), opt("captcha"), req("GUID"), req("pcName"),
                   req("winApp")}});
        r.append({"/api", "checkIsLogined", {req("cmd"), req("winApp")}});
        r.append({"/api", "getTblRecs", {req("cmd"), req("tblName"), opt("isConfig"), req("winApp")}});
        r.append({"/modals/searchcust", "getCustomers",
                  {req("api"), num("onlyCust"), num("resJson"), num("topId"), req("winApp")}});
        r.append({"/modals/searchstuff", "getStuffs", {req("api"), num("resJson"), num("topId"), req("winApp")}});
        // The saveDoc list is long, so it is assembled in runs of like kinds; the append order
        // here is the order the query must follow.
        QList<Param> doc = {req("api"), req("GUID"), num("veskFactorId"), num("veskFactorNo"), num("FactorID"),
                            num("FactorType"), num("FactorNo"), req("FactorDate"), req("DocDate"), num("HavaleSum"),
                            num("PosSum"), num("NaghdSum"), num("ChequeSum")};
        for (const char* k : {"Inc1", "Inc1Price", "Inc1Sum", "Inc2", "Inc2Price", "Inc2Sum", "Dec1", "Dec1Price",
                              "Dec1Sum", "Dec2", "Dec2Price", "Dec2Sum"})
            doc.append(req(k));
        for (const char* k : {"SumPriceTax", "SumPriceDis", "SumPriceDisRow", "SumPriceDisFactor", "SumPrice", "FC_AccGrp"})
            doc.append(num(k));
        for (const char* k : {"LDR", "DPT", "DTD", "factorCust", "baleId", "Addr", "NameFamily", "Des", "mobile"})
            doc.append(req(k));
        doc.append(num("saveAutoDoc"));
        for (const char* k : {"loc", "shipping_car", "shipping_mobile", "shipping_name", "shipping_addr"}) doc.append(req(k));
        doc.append(num("convToFact"));
        doc.append(req("tableNo"));
        doc.append(num("custCount"));
        doc.append(num("sendType"));
        doc.append(req("dateStamp"));
        doc.append(req("timeStamp"));
        doc.append(req("winApp"));
        r.append({"/factors/new", "saveDoc", doc});
        return r;
    }();
    return rules;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Only unreserved characters and well-formed escapes: what a client that encodes every value
// sends. A raw space, '#', '+', quote or non-ASCII byte is a value the client did not encode.
bool WellEncoded(const std::string& v) {
    for (size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
            continue;
        // A '%' counts only with two hex digits after it, and `i += 2` plus the loop's increment
        // skips the whole escape, so "%2B" passes while "%2", "%G1" and a bare '%' fail.
        if (c == '%' && i + 2 < v.size() && IsHex(v[i + 1]) && IsHex(v[i + 2])) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

bool IsWholeNumber(const std::string& v) {
    // One leading '-' is skipped only when something follows it, so "" and "-" fail while "-12"
    // and "007" pass.
    size_t i = v.size() > 1 && v[0] == '-' ? 1 : 0;
    if (i == v.size()) return false;
    for (; i < v.size(); ++i)
        if (v[i] < '0' || v[i] > '9') return false;
    return true;
}

}  // namespace

QString CheckRequestQuery(const QString& path, const QString& command, const std::string& rawQuery) {
    const Rule* rule = nullptr;
    for (const Rule& r : Rules())
        if (path == QLatin1String(r.path) && command == QLatin1String(r.command)) rule = &r;
    if (!rule) return {};  // pictures, archives and unknown commands have their own answers

    QList<std::pair<std::string, std::string>> pieces;
    size_t start = 0;
    // Using `<=` makes the text after the last '&' a piece too, so an empty query or a trailing
    // '&' gives an empty piece, which has no '=' and is refused.
    while (start <= rawQuery.size()) {
        size_t amp = rawQuery.find('&', start);
        if (amp == std::string::npos) amp = rawQuery.size();
        const std::string piece = rawQuery.substr(start, amp - start);
        const size_t eq = piece.find('=');
        if (eq == std::string::npos) return QStringLiteral("piece without '=': \"%1\"").arg(QString::fromStdString(piece));
        pieces.append({piece.substr(0, eq), piece.substr(eq + 1)});
        start = amp + 1;
    }
    QSet<QString> seen;
    // `sent` holds every name in the query before the walk, so a required parameter that gets
    // skipped can be told apart as coming later (out of order) or never (missing).
    QSet<QString> sent;
    for (const auto& piece : pieces) sent.insert(QString::fromStdString(piece.first));
    int at = 0;  // position in the rule
    for (const auto& [name, value] : pieces) {
        const QString n = QString::fromStdString(name);
        if (seen.contains(n)) return QStringLiteral("parameter %1 given twice").arg(n);
        seen.insert(n);
        int found = -1;
        // The search starts at `at`, so a name whose slot lies behind the cursor is not found
        // here; the loop below then reports it as out of order, and a name in no slot as unknown.
        for (int i = at; i < rule->params.size(); ++i)
            if (n == QLatin1String(rule->params[i].name)) {
                found = i;
                break;
            }
        if (found < 0) {
            for (const Param& p : rule->params)
                if (n == QLatin1String(p.name)) return QStringLiteral("parameter %1 out of order").arg(n);
            return QStringLiteral("unknown parameter %1").arg(n);
        }
        // Example with getAppSett: for "cmd=getAppSett&updNo=3&appId=1&tolkaId=1001", cmd moves
        // `at` to 1; updNo is found at 2, appId at 1 is required and in `sent`, so the answer is
        // "parameter updNo out of order".
        for (int i = at; i < found; ++i) {
            if (rule->params[i].optional) continue;
            // Skipped here but sent later: this one came too early.
            if (sent.contains(QLatin1String(rule->params[i].name))) return QStringLiteral("parameter %1 out of order").arg(n);
            return QStringLiteral("parameter %1 missing").arg(QLatin1String(rule->params[i].name));
        }
        // Values are checked as they came on the wire, before any decoding, so a number must be
        // plain digits: "%2D5" is well encoded but is not a number.
        if (!WellEncoded(value)) return QStringLiteral("value of %1 not percent-encoded").arg(n);
        if (rule->params[found].number && !IsWholeNumber(value))
            return QStringLiteral("value of %1 is not a number").arg(n);
        at = found + 1;
    }
    // Optional parameters may be absent anywhere; a required one after the last parameter sent is
    // reported missing.
    for (int i = at; i < rule->params.size(); ++i)
        if (!rule->params[i].optional) return QStringLiteral("parameter %1 missing").arg(QLatin1String(rule->params[i].name));
    return {};
}

QString CheckDocumentBody(const std::string& body) {
    rapidjson::Document d;
    d.Parse(body.c_str(), body.size());
    // The body must be a JSON array of one or two elements whose first is a non-empty array of
    // items.
    if (d.HasParseError() || !d.IsArray() || d.Empty() || d.Size() > 2 || !d[0].IsArray() || d[0].Empty())
        return QStringLiteral("the body is not an items list");
    for (const auto& line : d[0].GetArray()) {
        if (!line.IsObject()) return QStringLiteral("an item is not an object");
        // Each of these item members must be present as a JSON string; a JSON number in its place
        // is refused too.
        for (const char* k : {"StuffID", "CountNo", "UnitPrice", "SumPrice", "FinalCount", "UserID"}) {
            const auto it = line.FindMember(k);
            if (it == line.MemberEnd() || !it->value.IsString()) return QStringLiteral("item member %1 missing").arg(QLatin1String(k));
        }
    }
    // The payments list is optional; when present it may be empty, and Typ and Price may hold any
    // JSON type.
    if (d.Size() == 2) {
        if (!d[1].IsArray()) return QStringLiteral("the payments are not a list");
        for (const auto& pay : d[1].GetArray()) {
            if (!pay.IsObject()) return QStringLiteral("a payment is not an object");
            for (const char* k : {"Typ", "Price"})
                if (!pay.HasMember(k)) return QStringLiteral("payment member %1 missing").arg(QLatin1String(k));
        }
    }
    return {};
}

}  // namespace tolka::refservice
