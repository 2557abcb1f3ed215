/*
 * Turns search text typed by the cashier into SQL LIKE conditions to append to a WHERE clause, and
 * parses numbers typed as text. Both filter builders split the text with SearchWords and require
 * every word to occur somewhere in the column. BuildLikeFilter puts each word into the statement
 * as a quoted literal. BuildLikeFilterBound emits numbered placeholders plus parallel name and
 * value lists for binding, and escapes LIKE wildcards in the values. TextToReal checks the text
 * against a strict grammar before handing the digits to std::from_chars.
 */
#include "common/TextUtils.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tolka {
namespace {

// Words of a search text. Controls (NUL among them) are dropped: a NUL inside a literal can cut
// the statement short in C-string based layers. Other blanks separate words like a space.
QStringList SearchWords(const QString& searchText) {
    QStringList words;
    QString word;
    const QString text = searchText.trimmed();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Blanks and '+' only end the current word, and a word is appended only when non-empty, so
        // runs of separators give no empty words: "a++ b" gives ["a", "b"].
        if (c == QLatin1Char(' ') || c == QLatin1Char('+') || c.isSpace()) {
            if (!word.isEmpty()) words.append(word);
            word.clear();
        } else if (c.category() == QChar::Other_Control) {
            continue;
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            word.append(c);
            word.append(text.at(++i));
        } else if (c.isSurrogate()) {
            continue;  // a lone half would not survive the trip to UTF-8 anyway
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty()) words.append(word);
    return words;
}

// Embedded quotes are doubled, so "O'Neil" becomes 'O''Neil'; typed % and _ keep their wildcard
// meaning in this unbound form.
QString QuoteLiteral(const QString& s) {
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Each backslash, % or _ gets a backslash in front, matching the ESCAPE clause of the bound
// filter: "50%_off" becomes "50\%\_off".
QString EscapeLikeWord(const QString& w) {
    QString out;
    out.reserve(w.size() + 4);
    for (const QChar c : w) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

}  // namespace

QString BuildLikeFilter(const QString& searchText, const QString& columnExpr) {
    const QStringList words = SearchWords(searchText);
    // No words yields an empty string, which leaves the caller's WHERE clause unchanged.
    if (words.isEmpty()) return {};
    QStringList parts;
    for (const QString& w : words)
        parts.append(QLatin1Char('(') + columnExpr + QLatin1String(" LIKE ") +
                     QuoteLiteral(QLatin1Char('%') + w + QLatin1Char('%')) + QLatin1Char(')'));
    // For "red cup" on column name this yields " AND ((name LIKE '%red%') AND (name LIKE
    // '%cup%'))".
    return QLatin1String(" AND (") + parts.join(QLatin1String(" AND ")) + QLatin1Char(')');
}

LikeFilter BuildLikeFilterBound(const QString& searchText, const QString& columnExpr,
                                const QString& paramPrefix) {
    LikeFilter f;
    const QStringList words = SearchWords(searchText);
    if (words.isEmpty()) return f;
    QString prefix = paramPrefix;
    // One leading colon is dropped, so ":p" and "p" both yield ":p0", ":p1" and so on.
    if (prefix.startsWith(QLatin1Char(':'))) prefix.remove(0, 1);
    QStringList parts;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Names follow word position: words ["a", "b"] with prefix "p" give ":p0" and ":p1" with
        // values "%a%" and "%b%".
        const QString name = QLatin1Char(':') + prefix + QString::number(i);
        parts.append(QLatin1Char('(') + columnExpr + QLatin1String(" LIKE ") + name +
                     QLatin1String(" ESCAPE '\\')"));
        f.names.append(name);
        f.values.append(QLatin1Char('%') + EscapeLikeWord(words[i]) + QLatin1Char('%'));
    }
    f.condition = QLatin1String(" AND (") + parts.join(QLatin1String(" AND ")) + QLatin1Char(')');
    return f;
}

double TextToReal(const QString& text, double def) {
    QString t = text.trimmed();
    if (t.isEmpty()) return def;
    // Both marks become a point before validation, so "12/5" reads as 12.5 and "1,5" as 1.5.
    t.replace(QLatin1Char('/'), QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));

    // Only [sign] digits [. digits] [exponent]: no hex, inf, nan or locale digits.
    const QByteArray a = t.toLatin1();
    if (a.size() != t.size()) return def;
    const char* p = a.constData();
    const char* end = p + a.size();
    // At most one leading sign is consumed here. A second one, as in "+-5", returns def. The sign
    // is applied again at the end.
    if (*p == '+' || *p == '-') ++p;
    const char* body = p;
    if (*body == '+' || *body == '-') return def;
    bool digits = false;
    const char* q = body;
    // At least one digit is needed on either side of the point: "5." and ".5" pass, a lone "."
    // returns def.
    while (q < end && *q >= '0' && *q <= '9') { ++q; digits = true; }
    if (q < end && *q == '.') {
        ++q;
        while (q < end && *q >= '0' && *q <= '9') { ++q; digits = true; }
    }
    if (!digits) return def;
    // An exponent needs at least one digit after its optional sign: "1e" returns def, "1e-3"
    // passes.
    if (q < end && (*q == 'e' || *q == 'E')) {
        ++q;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        const char* expStart = q;
        while (q < end && *q >= '0' && *q <= '9') ++q;
        if (q == expStart) return def;
    }
    // Anything left over after the grammar, such as "12a", returns def.
    if (q != end) return def;

    double v = 0;
    // Parsing starts after the sign, so from_chars only ever sees digits, a point and an exponent.
    const auto r = std::from_chars(body, end, v, std::chars_format::general);
    // A value too large for a double, such as "1e999", fails here and returns def.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return def;
    // a.front() is the first typed character, so "-2,5" returns -2.5.
    return a.front() == '-' ? -v : v;
}

}  // namespace tolka
