#pragma once
// Waiter sessions. A login hands the phone a random token; every later command carries it in
// the Authorization header, and the waiter is the token's, never a number the phone chooses.
// Only the token's hash is stored (GarsonSessions), so the database file gives no live token
// away. A token dies with a log-out, with the waiter's deactivation or password change, and
// after kSessionIdleDays without use; it survives restarts of the terminal.
#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace tolka::waiter {

// Just over the 999 hours the app keeps its login.
inline constexpr int kSessionIdleDays = 42;

// 256 bits from the system's secure random source, as 43 base64url characters.
QString NewSessionToken();
// SHA-256 of the token, hex.
QString TokenHash(const QString& token);
// The token of "Authorization: Bearer <token>"; empty when the header has another form.
QString TokenFromAuthorization(const QByteArray& header);

// Stores a new session of waiter `garsonId` whose stored password value is `pw`; returns the token.
// Sessions unused for more than kSessionIdleDays are removed first.
QString IssueSession(const QSqlDatabase& db, qint64 garsonId, const QString& pw, const QDate& today);

struct SessionWaiter {
    qint64 garsonId = 0;
    QString dispName;
    int unactive = 0;
    int editFactor = 1;
    qint64 posId = 0;
};

enum class SessionState { Valid, Unknown, Disabled };

struct SessionCheck {
    SessionState state = SessionState::Unknown;
    SessionWaiter waiter;
    bool touchDue = false;  // Valid, and last used before today: TouchSession is the caller's
};

// Finds the token's waiter. An unknown, expired or outdated token (the waiter gone, the password
// changed) is Unknown; a disabled waiter is Disabled and all of that waiter's sessions end (a
// store too busy to remove them now is logged: the answer is the same either way). It never
// writes for a valid session: the day's touch is left to the caller, off the request's path.
SessionCheck CheckSession(const QSqlDatabase& db, const QString& token, const QDate& today);

// Marks the session of `tokenHash` used today (at most once a day, so the menu is read without
// writing); throws DbError.
void TouchSession(const QSqlDatabase& db, const QString& tokenHash, const QDate& today);

void EndSession(const QSqlDatabase& db, const QString& token);
void EndWaiterSessions(const QSqlDatabase& db, qint64 garsonId);

}  // namespace tolka::waiter
