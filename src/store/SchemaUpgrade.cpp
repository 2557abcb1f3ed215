#include "store/SchemaUpgrade.h"

#include "common/Cipher.h"
#include "common/ErrorLog.h"
#include "store/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

namespace tolka {

namespace {

// resources/schema.sql as the build found it: the tables of version 1.
const char* const kSchemaV1 =
#include "SchemaV1.inc"
    ;

QString LastError(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// Owns one prepared statement for its lifetime; copying is deleted so the statement is finalized
// exactly once. A failed prepare or step throws DbError carrying SQLite's message for this
// connection.
class Stmt {
public:
    Stmt(sqlite3* db, const QString& sql) : db_(db) {
        const QByteArray s = sql.toUtf8();
        if (sqlite3_prepare_v2(db, s.constData(), int(s.size()), &st_, nullptr) != SQLITE_OK)
            throw DbError(LastError(db));
    }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt& bind(int i, const QString& v) {
        const QByteArray b = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the QByteArray is gone when bind
        // returns.
        sqlite3_bind_text(st_, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row is ready and false once the statement is finished; any other result code
    // throws.
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw DbError(LastError(db_));
    }
    QString text(int i) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
        return p ? QString::fromUtf8(p) : QString();
    }
    bool isNull(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
    qint64 integer(int i) const { return sqlite3_column_int64(st_, i); }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// Doubles every inner double quote and wraps the name in quotes, so for example my"t becomes
// "my""t" and is read as an identifier.
QString Quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

struct Column {
    QString name, type, defaultValue;
    bool notNull = false, hasDefault = false;
    int pk = 0;
    // Names and kinds compare case-insensitively, but defaults compare exactly. QList equality
    // also compares position by position, so the same columns in another order count as different
    // and make the table be rebuilt.
    bool operator==(const Column& o) const {
        return name.compare(o.name, Qt::CaseInsensitive) == 0 && type.compare(o.type, Qt::CaseInsensitive) == 0 &&
               notNull == o.notNull && hasDefault == o.hasDefault && defaultValue == o.defaultValue && pk == o.pk;
    }
};

QList<Column> Columns(sqlite3* db, const QString& table) {
    QList<Column> out;
    Stmt q(db, QStringLiteral("PRAGMA table_info(%1)").arg(Quoted(table)));
    while (q.step())
        out.append({q.text(1), q.text(2), q.text(4), q.integer(3) != 0, !q.isNull(4), int(q.integer(5))});
    return out;
}

struct SchemaObject {
    QString name, sql;
};

QList<SchemaObject> Objects(sqlite3* db, const char* type) {
    QList<SchemaObject> out;
    // Rows with a NULL sql, such as automatic indexes, and the sqlite_ internal objects are left
    // out. Ordering by rowid returns objects in the order they were created.
    Stmt q(db, QStringLiteral("select name, sql from sqlite_master where type=?1 and sql is not null "
                              "and name not like 'sqlite_%' order by rowid"));
    q.bind(1, QString::fromLatin1(type));
    while (q.step()) out.append({q.text(0), q.text(1)});
    return out;
}

// A store from before versioning (the earlier terminal's, or this program's first release):
// every table of version 1 with its columns, kinds and defaults; rows and extra columns kept.
void ConformToVersion1(const UpgradeDb& db) {
    // The version-1 schema is built in a private in-memory database and serves as the reference.
    // Nothing is written to it after creation.
    sqlite3* target = nullptr;
    if (sqlite3_open(":memory:", &target) != SQLITE_OK) throw DbError(QStringLiteral("no memory database"));
    // Closes the in-memory database on every way out, including a DbError thrown by any statement
    // below.
    struct Closer {
        sqlite3* d;
        ~Closer() { sqlite3_close(d); }
    } closer{target};
    UpgradeDb(target).exec(QString::fromUtf8(kSchemaV1));
    for (const SchemaObject& t : Objects(target, "table")) {
        // A table missing from the store is created from its version-1 text and has no rows to
        // carry over.
        if (!db.hasTable(t.name)) {
            db.exec(t.sql);
            continue;
        }
        const QList<Column> want = Columns(target, t.name);
        const QList<Column> have = Columns(db.raw(), t.name);
        if (want == have) continue;
        // SQLite cannot change a column's default or kind in place: the table is rebuilt.
        const QString fresh = QStringLiteral("tolka_upgrade_") + t.name;
        QString create = t.sql;
        // Only the leading table name is replaced, quoted or not and in any case. For example,
        // CREATE TABLE Factor (...) becomes CREATE TABLE "tolka_upgrade_Factor" (...), and the
        // column definitions stay as version 1 has them.
        create.replace(QRegularExpression(QStringLiteral("^CREATE TABLE\\s+\"?%1\"?").arg(QRegularExpression::escape(t.name)),
                                          QRegularExpression::CaseInsensitiveOption),
                       QStringLiteral("CREATE TABLE ") + Quoted(fresh));
        db.exec(create);
        QStringList common;
        // Columns the store has but version 1 lacks are added to the new table with their old
        // kind, so every existing column is copied and keeps its data. Columns only version 1 has
        // get their defaults.
        for (const Column& h : have) {
            bool known = false;
            for (const Column& w : want) known = known || w.name.compare(h.name, Qt::CaseInsensitive) == 0;
            if (!known) db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(Quoted(fresh), Quoted(h.name), h.type));
            common << Quoted(h.name);
        }
        const QString cols = common.join(QLatin1Char(','));
        // The same column list is used on both sides of INSERT ... SELECT, so values land in
        // columns of the same name whatever their position.
        db.exec(QStringLiteral("INSERT INTO %1(%2) SELECT %2 FROM %3").arg(Quoted(fresh), cols, Quoted(t.name)));
        // Dropping the old table also drops its indexes. Because the index list below is read only
        // after all rebuilds, those indexes are recreated from the version-1 text.
        db.exec(QStringLiteral("DROP TABLE %1").arg(Quoted(t.name)));
        db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Quoted(fresh), Quoted(t.name)));
    }
    QStringList have;
    // Index names are compared in lower case, because SQLite treats names without regard to case.
    for (const SchemaObject& i : Objects(db.raw(), "index")) have << i.name.toLower();
    for (const SchemaObject& i : Objects(target, "index")) {
        if (have.contains(i.name.toLower())) continue;
        // A failing index is logged and skipped instead of failing the whole upgrade.
        try {
            db.exec(i.sql);
        } catch (const DbError& e) {
            // Two waiters of one name in an old store: the store works without the unique index.
            WriteErrorLog(QStringLiteral("Upgrade> index ") + i.name + QStringLiteral(" left out: ") + e.text());
        }
    }
    // The first release shipped a waiter with a published password; it must not open order entry.
    db.exec(QStringLiteral("UPDATE Garsons SET unactive=1 WHERE un='garson' AND pw='%1'")
                .arg(EncipherText(QStringLiteral("garson1234"), WaiterCipherKey()).replace(QLatin1Char('\''), QStringLiteral("''"))));
}

}  // namespace

// sqlite3_exec runs every statement in the text in turn and stops at the first error. The message
// SQLite allocates is freed before throwing, and the text "error" is used when it gives none.
void UpgradeDb::exec(const QString& sql) const {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        const QString err = QString::fromUtf8(msg ? msg : "error");
        sqlite3_free(msg);
        throw DbError(err);
    }
}

bool UpgradeDb::hasTable(const QString& table) const {
    // The name is matched without regard to case, like SQLite's own name lookup.
    Stmt q(db_, QStringLiteral("select 1 from sqlite_master where type='table' and name=?1 collate nocase"));
    q.bind(1, table);
    return q.step();
}

// A missing table yields no columns, so the answer is then false.
bool UpgradeDb::hasColumn(const QString& table, const QString& column) const {
    for (const Column& c : Columns(db_, table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Because the column is added only when absent, a step can run again on a store that already has
// it. `definition` is placed into the SQL as written.
void UpgradeDb::addColumn(const QString& table, const QString& column, const QString& definition) const {
    if (!hasColumn(table, column))
        exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(Quoted(table), Quoted(column), definition));
}

// Every change of the store's tables is one more entry here, in order, never an edit of an
// earlier one (resources/schema.sql stays the store of version 1).
const std::vector<UpgradeStep>& UpgradeSteps() {
    // Built once, on the first call, and shared afterwards. Each step runs inside the transaction
    // of UpgradeStore, so the IF NOT EXISTS forms only matter for a store that already has the
    // object.
    static const std::vector<UpgradeStep> steps = {
        {1, "tables, kinds and defaults of the first versioned store", ConformToVersion1},
        {2, "answers of waiter orders by the phone's submission key",
         [](const UpgradeDb& db) {
             db.exec(QStringLiteral(
                 "CREATE TABLE IF NOT EXISTS WaiterOrderKeys (orderKey TEXT PRIMARY KEY, garsonId INTEGER DEFAULT 0, "
                 "factorId INTEGER DEFAULT 0, answer TEXT DEFAULT '', createdDate TEXT DEFAULT '')"));
         }},
        {3, "held invoices keep their table, guests and delivery kind",
         [](const UpgradeDb& db) {
             db.addColumn(QStringLiteral("Factor_Draft"), QStringLiteral("FC_TableNo"), QStringLiteral("TEXT DEFAULT ''"));
             db.addColumn(QStringLiteral("Factor_Draft"), QStringLiteral("FC_CustCount"), QStringLiteral("INTEGER DEFAULT 0"));
             db.addColumn(QStringLiteral("Factor_Draft"), QStringLiteral("FC_SendType"), QStringLiteral("INTEGER DEFAULT 0"));
         }},
        {4, "a held invoice remembers the saved factor it edits",
         [](const UpgradeDb& db) {
             db.addColumn(QStringLiteral("Factor_Draft"), QStringLiteral("editFactorId"), QStringLiteral("INTEGER DEFAULT 0"));
         }},
        {5, "a waiter's submission key remembers what it submitted",
         [](const UpgradeDb& db) {
             db.addColumn(QStringLiteral("WaiterOrderKeys"), QStringLiteral("fingerprint"), QStringLiteral("TEXT DEFAULT ''"));
         }},
        {6, "the end of the working day: closings, the edits of saved factors, the day's index",
         [](const UpgradeDb& db) {
             // One row per closed working day, its figures as they were closed.
             db.exec(QStringLiteral(
                 "CREATE TABLE IF NOT EXISTS DayClose (ID INTEGER PRIMARY KEY, dayDate TEXT NOT NULL UNIQUE, "
                 "fromDate TEXT DEFAULT '', fromTime TEXT DEFAULT '', toDate TEXT DEFAULT '', toTime TEXT DEFAULT '', "
                 "factorCount INTEGER DEFAULT 0, netSum INTEGER DEFAULT 0, cashSum INTEGER DEFAULT 0, "
                 "cardSum INTEGER DEFAULT 0, expectedCash INTEGER DEFAULT 0, countedCash INTEGER DEFAULT 0, "
                 "cashDiff INTEGER DEFAULT 0, figures TEXT DEFAULT '', userId INTEGER DEFAULT 0, userName TEXT DEFAULT '', "
                 "closedDate TEXT DEFAULT '', closedTime TEXT DEFAULT '', early INTEGER DEFAULT 0, GUID TEXT DEFAULT '')"));
             // Every rewrite of a saved factor, by whichever channel: what it changed and when, so
             // a day can tell its edits' net change and a closed day the changes made after it.
             db.exec(QStringLiteral(
                 "CREATE TABLE IF NOT EXISTS FactorEdits (ID INTEGER PRIMARY KEY, factorId INTEGER DEFAULT 0, "
                 "createdDate TEXT DEFAULT '', createdTime TEXT DEFAULT '', editDate TEXT DEFAULT '', "
                 "editTime TEXT DEFAULT '', userId INTEGER DEFAULT 0, oldSumPrice INTEGER DEFAULT 0, "
                 "newSumPrice INTEGER DEFAULT 0, oldNaghdSum INTEGER DEFAULT 0, newNaghdSum INTEGER DEFAULT 0, "
                 "oldPosSum INTEGER DEFAULT 0, newPosSum INTEGER DEFAULT 0)"));
             db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_FactorEdits_Factor ON FactorEdits(factorId)"));
             db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_FactorEdits_Edit ON FactorEdits(editDate, editTime)"));
             // A rewrite always stamps FC_DateModified/FC_TimeModified; the upload's updates never do.
             db.exec(QStringLiteral(
                 "CREATE TRIGGER IF NOT EXISTS tr_Factor_Edit AFTER UPDATE OF FC_DateModified, FC_TimeModified ON Factor "
                 "WHEN ifnull(new.FC_DateModified,'') <> '' BEGIN "
                 "INSERT INTO FactorEdits(factorId, createdDate, createdTime, editDate, editTime, userId, oldSumPrice, "
                 "newSumPrice, oldNaghdSum, newNaghdSum, oldPosSum, newPosSum) VALUES(new.ID, ifnull(old.FC_DateCreated,''), "
                 "ifnull(old.FC_TimeCreated,''), new.FC_DateModified, ifnull(new.FC_TimeModified,''), "
                 "ifnull(new.FC_UserModified,0), ifnull(old.FC_SumPrice,0), ifnull(new.FC_SumPrice,0), "
                 "ifnull(old.FC_NaghdSum,0), ifnull(new.FC_NaghdSum,0), ifnull(old.FC_PosSum,0), ifnull(new.FC_PosSum,0)); END"));
             // The working day is a range of the creation moment.
             db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_Factor_Created ON Factor(FC_DateCreated, FC_TimeCreated)"));
         }},
        {7, "what each printer was sent of a factor, so an edit sends the kitchen only what changed",
         [](const UpgradeDb& db) {
             db.exec(QStringLiteral(
                 "CREATE TABLE IF NOT EXISTS PrintedLines (ID INTEGER PRIMARY KEY, FactorID INTEGER DEFAULT 0, "
                 "PrinterName TEXT DEFAULT '', StuffID INTEGER DEFAULT 0, CountNo REAL DEFAULT 0, Des TEXT DEFAULT '', "
                 "PrintedDate TEXT DEFAULT '', PrintedTime TEXT DEFAULT '')"));
             db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_PrintedLines_Factor ON PrintedLines(FactorID, PrinterName)"));
         }},
    };
    return steps;
}

// The version of the last entry, which is 7 for the list above.
int CurrentSchemaVersion() { return UpgradeSteps().back().version; }

namespace {

// Closes the handle when it leaves scope. sqlite3_close accepts a null handle, so an unopened
// Connection is harmless.
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

void Open(Connection& c, const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    // Without SQLITE_OPEN_CREATE a missing file fails instead of being created. On failure SQLite
    // may still return a handle; it carries the error text and is closed by Connection.
    if (sqlite3_open_v2(p.constData(), &c.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw DbError(LastError(c.db));
    // Waits up to kBusyTimeoutMs on a store locked by another connection before reporting busy.
    sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
}

int Version(sqlite3* db) {
    Stmt q(db, QStringLiteral("PRAGMA user_version"));
    // A store from before versioning reads as 0, so every step runs, starting with
    // ConformToVersion1.
    return q.step() ? int(q.integer(0)) : 0;
}

// An exact copy through SQLite itself, so the WAL's committed pages are in it too.
void Backup(sqlite3* from, const QString& to) {
    // The copy is written under a ".part" name and renamed only when complete, so a failed copy
    // never takes the backup's name.
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    Connection out;
    const QByteArray p = QFile::encodeName(part);
    if (sqlite3_open_v2(p.constData(), &out.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw DbError(LastError(out.db));
    // The permissions are set before any data is written, and the rename keeps them on the backup.
    RestrictStoreFiles(part);
    sqlite3_backup* b = sqlite3_backup_init(out.db, "main", from, "main");
    if (!b) throw DbError(LastError(out.db));
    // A page count of -1 copies the whole database in a single step. The result is checked after
    // finish, so the backup object is released on failure too.
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) throw DbError(LastError(out.db));
    sqlite3_close(out.db);
    // Cleared so that Connection does not close the handle a second time.
    out.db = nullptr;
    // QFile::rename does not overwrite, so an older backup of the same name is removed first.
    QFile::remove(to);
    if (!QFile::rename(part, to)) throw DbError(QStringLiteral("cannot write ") + to);
}

}  // namespace

int StoreSchemaVersion(const QString& path) {
    Connection c;
    Open(c, path);
    return Version(c.db);
}

void SetStoreSchemaVersion(const QString& path, int version) {
    Connection c;
    Open(c, path);
    // The version is set on its own connection, outside any transaction.
    UpgradeDb(c.db).exec(QStringLiteral("PRAGMA user_version=%1").arg(version));
}

UpgradeOutcome UpgradeStore(const QString& path, const std::vector<UpgradeStep>& steps) {
    UpgradeOutcome out;
    // With no steps the target version is 0.
    out.to = steps.empty() ? 0 : steps.back().version;
    // A missing path returns ok with nothing changed; the first real connection reports the error.
    if (!QFileInfo(path).isFile()) return out;
    RestrictStoreFiles(path);
    Connection c;
    try {
        Open(c, path);
        out.from = Version(c.db);
    } catch (const DbError& e) {
        out.ok = false;
        out.detail = e.text();
        out.message = QStringLiteral("فایل پایگاه داده (Tolka.db) قابل خواندن نیست و برنامه اجرا نمی شود.");
        return out;
    }
    // For example, a store at version 9 opened by a program whose last step is 7 is refused
    // without being changed.
    if (out.from > out.to) {
        out.ok = false;
        out.detail = QStringLiteral("store version %1, program version %2").arg(out.from).arg(out.to);
        out.message = QStringLiteral("پایگاه داده (Tolka.db) متعلق به نسخه جدیدتری از برنامه است (نسخه %1، این برنامه %2). "
                                     "لطفا نسخه جدید برنامه را نصب نمایید.")
                          .arg(out.from)
                          .arg(out.to);
        return out;
    }
    // Already current: no backup is made and no transaction is started.
    if (out.from == out.to) return out;

    // For example, Tolka.db at version 3 is copied to Tolka.db.bak-3.
    out.backupPath = path + QStringLiteral(".bak-%1").arg(out.from);
    UpgradeDb db(c.db);
    bool open = false;
    try {
        Backup(c.db, out.backupPath);
        // IMMEDIATE takes the write lock at once, so no other writer can slip in between the
        // steps.
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        open = true;
        for (const UpgradeStep& s : steps) {
            // From version 4 to 7, only steps 5, 6 and 7 run.
            if (s.version <= out.from) continue;
            try {
                s.apply(db);
            } catch (const DbError& e) {
                // Prefixes the error with the step's number and description, so the log shows
                // which step failed.
                throw DbError(QStringLiteral("step %1 (%2): %3").arg(s.version).arg(QLatin1String(s.what), e.text()));
            }
        }
        // The new version is written inside the same transaction, so it commits together with the
        // changes or not at all.
        db.exec(QStringLiteral("PRAGMA user_version=%1").arg(out.to));
        db.exec(QStringLiteral("COMMIT"));
        open = false;
        WriteErrorLog(QStringLiteral("Upgrade> store %1 from version %2 to %3; copy kept in %4")
                          .arg(path)
                          .arg(out.from)
                          .arg(out.to)
                          .arg(out.backupPath));
    } catch (const DbError& e) {
        // A rollback is attempted only after BEGIN succeeded; a backup failure happens earlier and
        // leaves nothing to undo. The rollback's own result is ignored.
        if (open) sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
        out.ok = false;
        out.detail = e.text();
        out.message = QStringLiteral("به روز رسانی پایگاه داده (Tolka.db) از نسخه %1 به نسخه %2 انجام نشد و برنامه اجرا نمی شود. "
                                     "پایگاه داده بدون تغییر باقی ماند.")
                          .arg(out.from)
                          .arg(out.to);
    }
    return out;
}

void RestrictStoreFiles(const QString& path) {
#ifndef Q_OS_WIN
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Covers the store and SQLite's -wal, -shm and -journal companion files, but only those that
    // exist. Permissions are changed only when they differ from owner read and write.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        const QString f = path + suffix;
        if (QFileInfo::exists(f) && QFile::permissions(f) != owner) QFile::setPermissions(f, owner);
    }
#else
    Q_UNUSED(path);
#endif
}

}  // namespace tolka
