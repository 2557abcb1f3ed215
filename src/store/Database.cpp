#include "store/Database.h"

#include "store/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>

#include <sqlite3.h>

namespace tolka {
namespace {

std::atomic<quint64> g_connectionSerial{0};

QString errorText(const QSqlError& e) {
    QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("unknown database error") : t;
}

struct ThreadConnection {
    QString name;
    ~ThreadConnection() { close(); }
    void close() {
        if (name.isEmpty()) return;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen()) db.close();
        }
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }
};

thread_local ThreadConnection t_conn;

void pragma(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw DbError(errorText(q.lastError()));
}

}  // namespace

QSqlDatabase Db() {
    if (!t_conn.name.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database(t_conn.name, false);
        if (db.isOpen()) return db;
        t_conn.close();
    }
    const QString path = DatabasePath();
    // The program never creates the store; a missing file is an installation fault.
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("unable to open database file: ") + path);
    const QString name = QStringLiteral("tolka_%1").arg(++g_connectionSerial);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open()) {
        const QString err = errorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(err);
    }
    t_conn.name = name;
    try {
        // Also proves that the file is a database at all.
        pragma(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma(db, QStringLiteral("PRAGMA synchronous=FULL"));
        pragma(db, QStringLiteral("PRAGMA busy_timeout=%1").arg(kBusyTimeoutMs));
    } catch (...) {
        db = QSqlDatabase();
        t_conn.close();
        throw;
    }
    return db;
}

void CloseThreadConnection() { t_conn.close(); }

QSqlQuery Prepare(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.prepare(sql)) throw DbError(errorText(q.lastError()));
    return q;
}

void ExecPrepared(QSqlQuery& q) {
    if (!q.exec()) throw DbError(errorText(q.lastError()));
}

QVariant SqlValue(const QVariant& v) {
    if (v.typeId() == QMetaType::QString && v.toString().isNull()) return QVariant(QStringLiteral(""));
    return v;
}

void BindValue(QSqlQuery& q, const QString& placeholder, const QVariant& v) { q.bindValue(placeholder, SqlValue(v)); }

QSqlQuery Exec(const QSqlDatabase& db, const QString& sql, std::initializer_list<Binding> binds) {
    QSqlQuery q = Prepare(db, sql);
    for (const auto& [name, value] : binds) BindValue(q, QLatin1Char(':') + QLatin1String(name), value);
    ExecPrepared(q);
    return q;
}

qint64 LastInsertId(const QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT last_insert_rowid() AS ReturnID")) || !q.next())
        throw DbError(errorText(q.lastError()));
    return q.value(0).toLongLong();
}

// ---- Writers in arrival order

FifoLock::Turn::Turn(FifoLock& lock, int timeoutMs) : lock_(&lock) {
    std::unique_lock guard(lock.mutex_);
    lock.waiting_.push_back(&self_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!self_.turn.wait_until(guard, deadline, [&] { return lock.waiting_.front() == &self_; })) {
        lock.waiting_.erase(std::find(lock.waiting_.begin(), lock.waiting_.end(), &self_));
        throw DbError(QStringLiteral("database is locked"));
    }
    held_ = true;
}

void FifoLock::Turn::release() {
    if (!held_) return;
    held_ = false;
    std::lock_guard guard(lock_->mutex_);
    lock_->waiting_.pop_front();
    if (!lock_->waiting_.empty()) lock_->waiting_.front()->turn.notify_one();
}

int FifoLock::queued() const {
    std::lock_guard guard(mutex_);
    return int(waiting_.size());
}

namespace {
FifoLock g_writers;
thread_local int t_writeTurns = 0;
}  // namespace

WriterTurn::WriterTurn() {
    if (t_writeTurns > 0) return;  // an inner write of the same thread: SQLite decides, as before
    turn_.emplace(g_writers);
    ++t_writeTurns;
}

void WriterTurn::release() {
    if (!turn_) return;
    turn_.reset();
    --t_writeTurns;
}

int WritersQueued() { return g_writers.queued(); }

WriteTransaction::WriteTransaction(QSqlDatabase db) : db_(std::move(db)) {
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) throw DbError(errorText(q.lastError()));
    open_ = true;
}

WriteTransaction::~WriteTransaction() {
    if (!open_) return;
    QSqlQuery q(db_);
    q.exec(QStringLiteral("ROLLBACK"));
    // turn_ is released after this, when the members go
}

void WriteTransaction::commit() {
    if (!open_) throw DbError(QStringLiteral("transaction is not open"));
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("COMMIT"))) throw DbError(errorText(q.lastError()));
    open_ = false;
    turn_.release();
}

void CreateDatabaseFromScripts(const QString& dbPath, const QStringList& sqlFiles) {
    sqlite3* raw = nullptr;
    const QByteArray path = QFile::encodeName(dbPath);
    if (sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const QString err = QString::fromUtf8(sqlite3_errmsg(raw));
        sqlite3_close(raw);
        throw DbError(err);
    }
    auto run = [&](const QByteArray& sql, const QString& where) {
        char* msg = nullptr;
        if (sqlite3_exec(raw, sql.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
            const QString err = where + QStringLiteral(": ") + QString::fromUtf8(msg ? msg : "error");
            sqlite3_free(msg);
            sqlite3_close(raw);
            throw DbError(err);
        }
    };
    run("PRAGMA journal_mode=WAL", dbPath);
    run("BEGIN", dbPath);
    for (const QString& file : sqlFiles) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            sqlite3_close(raw);
            throw DbError(QStringLiteral("cannot read ") + file);
        }
        run(f.readAll(), file);
    }
    run("COMMIT", dbPath);
    sqlite3_close(raw);
}

}  // namespace tolka
