#pragma once
// Statements the waiter server runs on every request, prepared once per server thread and
// reused: parsing the SQL again for every tap on a phone costs more than running it.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace tolka::waiter {

// This thread's prepared statement for `sql` on `db` (a thread's own connection). A statement
// is finished when the Statement goes out of scope, so no read stays open between requests.
class Statement {
public:
    Statement(const QSqlDatabase& db, const QString& sql);
    ~Statement() { q_->finish(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    QSqlQuery& query() { return *q_; }
    QSqlQuery* operator->() { return q_; }
    // Binds by name (a null text as the empty text) and executes; throws DbError.
    Statement& bind(const char* name, const QVariant& value);
    Statement& exec();

private:
    QSqlQuery* q_;
};

}  // namespace tolka::waiter
