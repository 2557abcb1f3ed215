#pragma once
// Access to Tolka.db: one connection per thread on the same file (WAL, synchronous=FULL, a busy
// time-out), and one guard for every transaction that writes.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace tolka {

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message)
        : std::runtime_error(message.toStdString()), text_(message) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Milliseconds a writer waits for another writer before SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 10000;

// This thread's connection to DatabasePath(), opened on first use and closed when the thread
// ends. Throws DbError when the file cannot be opened as a database.
QSqlDatabase Db();

// Drops this thread's connection (after SetDatabasePath in tests).
void CloseThreadConnection();

// Prepares `sql` with its :named parameters; throws DbError with the driver's text on failure.
QSqlQuery Prepare(const QSqlDatabase& db, const QString& sql);

using Binding = std::pair<const char*, QVariant>;
// Prepares, binds the named values and executes; throws DbError on failure.
QSqlQuery Exec(const QSqlDatabase& db, const QString& sql, std::initializer_list<Binding> binds = {});
// A null text binds as SQL NULL; the store keeps texts as at least the empty text, so such a
// value becomes "" (an invalid QVariant still binds NULL on purpose).
QVariant SqlValue(const QVariant& v);
void BindValue(QSqlQuery& q, const QString& placeholder, const QVariant& v);

// Executes a prepared query after binding; throws DbError on failure.
void ExecPrepared(QSqlQuery& q);
// "SELECT last_insert_rowid() AS ReturnID" on the same connection.
qint64 LastInsertId(const QSqlDatabase& db);

// A statement run on the connection's own sqlite3 handle, binding by position and reading by
// column number: the save's statements spent more in Qt's per-value bookkeeping than in SQLite.
// On this thread's connection the statement is prepared once and kept until the connection
// closes; on any other connection, or while the kept one is still in use, it is prepared for
// this use only. Reset (its read ended) when it goes out of scope.
class Statement {
public:
    Statement(const QSqlDatabase& db, const QString& sql);  // throws DbError
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Positions count from 1. Values bind as the Qt binding did (see SqlValue).
    Statement& bind(int at, const QVariant& v);
    Statement& bind(int at, qint64 v);
    Statement& bind(int at, double v);
    Statement& bind(int at, const QString& v);
    // A :named parameter.
    Statement& bind(const char* name, const QVariant& v);

    // Steps once: true on a row, false at the end; throws DbError.
    bool next();
    // Steps to the end; throws DbError.
    void exec();
    // Ends this run so the statement can run again with new values.
    void reset();

    bool isNull(int col) const;
    qint64 intAt(int col) const;    // as IntOf(valueAt(col))
    double realAt(int col) const;   // as RealOf(valueAt(col))
    QString textAt(int col) const;  // NULL: a null text
    QVariant valueAt(int col) const;
    qint64 lastInsertId() const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
    bool* busy_ = nullptr;  // the kept statement's in-use mark; null for a one-use statement
};

// A lock taken in arrival order: whoever asked first gets it next. Waiting longer than the
// time-out throws DbError("database is locked"), as SQLite's busy wait would.
class FifoLock {
    // Each waiter sleeps on its own condition, and a release wakes only the next in line: twenty
    // phones woken at every turn would take the processor from the desk.
    struct Waiter {
        std::condition_variable turn;
    };

public:
    class Turn {
    public:
        explicit Turn(FifoLock& lock, int timeoutMs = kBusyTimeoutMs);
        ~Turn() { release(); }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        void release();

    private:
        FifoLock* lock_;
        Waiter self_;
        bool held_ = false;
    };
    // Holders and waiters (for tests that line them up).
    int queued() const;

private:
    mutable std::mutex mutex_;
    std::deque<Waiter*> waiting_;  // front: the holder
};

// Every write transaction of the process queues here before BEGIN IMMEDIATE and writes in
// its turn (SQLite's own busy wait sleeps and retries, and is not fair: a desk saving among
// busy phones waited seconds). Phones queue among themselves first, so the desk's save waits
// for at most the one order ahead of it. A thread already holding the turn is not queued again.
class WriterTurn {
public:
    WriterTurn();
    ~WriterTurn() { release(); }
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;
    void release();

private:
    std::optional<FifoLock::Turn> turn_;  // empty: nested in this thread's own write, or released
};
// Write transactions holding or waiting for the turn (for tests that line writers up).
int WritersQueued();

// A write transaction that starts with BEGIN IMMEDIATE, so reading the highest number and
// inserting the row that uses it cannot interleave with another writer. Rolls back unless
// commit() was called.
class WriteTransaction {
public:
    explicit WriteTransaction(QSqlDatabase db = Db());
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit();
    const QSqlDatabase& db() const { return db_; }

private:
    WriterTurn turn_;
    QSqlDatabase db_;
    bool open_ = false;
};

// Builds a database file from SQL scripts (the schema and its seed rows); throws DbError.
void CreateDatabaseFromScripts(const QString& dbPath, const QStringList& sqlFiles);

}  // namespace tolka
