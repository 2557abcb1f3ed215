/*
 * Issues and checks waiter login sessions stored as rows of GarsonSessions keyed by a SHA-256 hash
 * of a random token. IssueSession deletes idle rows, then inserts the new token's hash with a hash
 * of the waiter's stored password value; CheckSession reads that row joined to Garsons and accepts
 * it only while the waiter exists, the password hash still matches and the last use is recent
 * enough. Dates are ISO text, so text comparison in SQL orders them by day. TouchSession and the
 * End functions are the only other writers.
 */
#include "waiter/WaiterSessions.h"

#include "common/ErrorLog.h"
#include "store/Database.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <functional>

namespace tolka::waiter {

namespace {

// The session keeps this hash of the password value at login; any later change to Garsons.pw makes
// the hashes differ and CheckSession drops the session.
QString PwHash(const QString& pw) {
    return QString::fromLatin1(QCryptographicHash::hash(pw.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Null or non-numeric values give def, e.g. "abc" with def 1 gives 1.
qint64 IntOr(const QVariant& v, qint64 def) {
    if (v.isNull()) return def;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : def;
}

}  // namespace

QString NewSessionToken() {
    // 8 words × 32 bits = 256 bits; 32 bytes encode to 44 base64 characters with one '=' pad,
    // which is omitted, leaving 43.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray raw(reinterpret_cast<const char*>(words), sizeof(words));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString TokenHash(const QString& token) {
    return QString::fromLatin1(QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex());
}

QString TokenFromAuthorization(const QByteArray& header) {
    const QByteArray h = header.trimmed();
    static const QByteArray scheme("bearer ");
    // The scheme is matched case-insensitively; since h is trimmed and longer than "bearer ", the
    // token cannot come out empty.
    if (h.size() <= scheme.size() || h.left(scheme.size()).toLower() != scheme) return {};
    const QByteArray token = h.mid(scheme.size()).trimmed();
    // Tokens are base64url; anything else cannot be one of ours.
    for (const char c : token)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return {};
    return QString::fromLatin1(token);
}

QString IssueSession(const QSqlDatabase& db, qint64 garsonId, const QString& pw, const QDate& today) {
    const QString token = NewSessionToken();
    // Every login clears the sessions that can no longer be used, so the table holds only live ones.
    Exec(db, QStringLiteral("delete from GarsonSessions where lastUsed < :cutoff or lastUsed is null or lastUsed = ''"),
         {{"cutoff", today.addDays(-kSessionIdleDays).toString(Qt::ISODate)}});
    Exec(db,
         QStringLiteral("insert into GarsonSessions(tokenHash,garsonId,pwHash,createdDate,lastUsed) "
                        "values(:tokenHash,:garsonId,:pwHash,:createdDate,:lastUsed)"),
         {{"tokenHash", TokenHash(token)},
          {"garsonId", garsonId},
          {"pwHash", PwHash(pw)},
          {"createdDate", today.toString(Qt::ISODate)},
          {"lastUsed", today.toString(Qt::ISODate)}});
    return token;
}

SessionCheck CheckSession(const QSqlDatabase& db, const QString& token, const QDate& today) {
    SessionCheck out;
    // An empty token is Unknown without touching the store.
    if (token.isEmpty()) return out;
    const QString hash = TokenHash(token);
    Statement st(db, QStringLiteral("select s.garsonId,s.pwHash,s.lastUsed,g.id,g.pw,g.dispName,g.unactive,"
                                    "g.editFactor,g.posId from GarsonSessions s left join Garsons g on g.id=s.garsonId "
                                    "where s.tokenHash=:h"));
    st.bind(1, hash);
    // No row for the hash: Unknown.
    if (!st.next()) return out;
    const qint64 garsonId = IntOr(st.valueAt(0), 0);
    const QString pwHash = st.textAt(1);
    const QDate lastUsed = QDate::fromString(st.textAt(2), Qt::ISODate);
    // With the left join, a null g.id means the session's waiter row no longer exists.
    const bool waiterExists = !st.isNull(3);
    const QString pw = st.textAt(4);
    out.waiter.garsonId = garsonId;
    out.waiter.dispName = st.textAt(5);
    out.waiter.unactive = static_cast<int>(IntOr(st.valueAt(6), 0));
    out.waiter.editFactor = static_cast<int>(IntOr(st.valueAt(7), 1));
    out.waiter.posId = IntOr(st.valueAt(8), 0);
    // All values are copied out above, so the statement is reset before any delete below runs.
    st.reset();

    // For example, last used 43 days ago is stale and 42 days ago is not; an unparsable date is
    // stale too.
    const bool stale = !lastUsed.isValid() || lastUsed.daysTo(today) > kSessionIdleDays;
    // Ending sessions is rare (a phone's first call after the change) and only tidies up: the
    // next check reaches the same answer from the rows it reads.
    const auto tidy = [](const std::function<void()>& end) {
        try {
            end();
        } catch (const DbError& e) {
            WriteErrorLog(QStringLiteral("WaiterSessions> ") + e.text());
        }
    };
    // Checked before the disabled test, so a waiter both deactivated and with a changed password
    // gets Unknown rather than Disabled.
    if (!waiterExists || pwHash != PwHash(pw) || stale) {
        tidy([&] { EndSession(db, token); });
        return out;
    }
    if (out.waiter.unactive == 1) {
        tidy([&] { EndWaiterSessions(db, garsonId); });
        out.state = SessionState::Disabled;
        return out;
    }
    // Only the first check of a day asks for a touch.
    out.touchDue = lastUsed != today;
    out.state = SessionState::Valid;
    return out;
}

void TouchSession(const QSqlDatabase& db, const QString& tokenHash, const QDate& today) {
    // The lastUsed<>:d condition makes a second touch on the same day change no row.
    Exec(db, QStringLiteral("update GarsonSessions set lastUsed=:d where tokenHash=:h and lastUsed<>:d"),
         {{"d", today.toString(Qt::ISODate)}, {"h", tokenHash}});
}

void EndSession(const QSqlDatabase& db, const QString& token) {
    Exec(db, QStringLiteral("delete from GarsonSessions where tokenHash=:h"), {{"h", TokenHash(token)}});
}

void EndWaiterSessions(const QSqlDatabase& db, qint64 garsonId) {
    Exec(db, QStringLiteral("delete from GarsonSessions where garsonId=:id"), {{"id", garsonId}});
}

}  // namespace tolka::waiter
