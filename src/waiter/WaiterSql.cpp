#include "waiter/WaiterSql.h"

#include "store/Database.h"

#include <QHash>
#include <memory>

namespace tolka::waiter {

namespace {

// Tied to one connection: a reopened connection (a new name) starts an empty cache. Built
// after the thread's connection, so it is gone before the connection closes at thread exit.
struct Cache {
    QString connection;
    QHash<QString, std::shared_ptr<QSqlQuery>> queries;
};
thread_local Cache t_cache;

}  // namespace

Statement::Statement(const QSqlDatabase& db, const QString& sql) {
    if (t_cache.connection != db.connectionName()) {
        t_cache.queries.clear();
        t_cache.connection = db.connectionName();
    }
    auto& slot = t_cache.queries[sql];
    if (!slot) {
        slot = std::make_shared<QSqlQuery>(Prepare(db, sql));
        slot->setForwardOnly(true);
    }
    q_ = slot.get();
}

Statement& Statement::bind(const char* name, const QVariant& value) {
    // The store keeps texts as at least the empty text.
    const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
    q_->bindValue(QLatin1Char(':') + QLatin1String(name), nullText ? QVariant(QStringLiteral("")) : value);
    return *this;
}

Statement& Statement::exec() {
    ExecPrepared(*q_);
    return *this;
}

}  // namespace tolka::waiter
