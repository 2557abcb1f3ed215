#pragma once
// The store's schema version (PRAGMA user_version) and the ordered steps that bring an older
// Tolka.db to the version this program writes. A shop keeps its store across versions of the
// program, so every change to resources/schema.sql adds a step at the end of UpgradeSteps()
// (and a test that upgrades the kept old stores under tests/stores).
#include <QString>
#include <functional>
#include <vector>

struct sqlite3;

namespace tolka {

// The connection a step works on; the whole upgrade is one transaction around it.
class UpgradeDb {
public:
    explicit UpgradeDb(sqlite3* db) : db_(db) {}
    // Runs one or more statements; throws DbError with SQLite's text.
    void exec(const QString& sql) const;
    bool hasTable(const QString& table) const;
    bool hasColumn(const QString& table, const QString& column) const;
    // ALTER TABLE ... ADD COLUMN, unless the column is already there.
    void addColumn(const QString& table, const QString& column, const QString& definition) const;
    sqlite3* raw() const { return db_; }

private:
    sqlite3* db_;
};

struct UpgradeStep {
    int version;       // the store's version once the step has run
    const char* what;  // for the log
    std::function<void(const UpgradeDb&)> apply;
};

// The steps in order of version; the last one's version is the current version.
const std::vector<UpgradeStep>& UpgradeSteps();
int CurrentSchemaVersion();

// The user_version of the store at `path`; throws DbError.
int StoreSchemaVersion(const QString& path);
// Marks a newly built store as current (used by the build's tolka-mkdb).
void SetStoreSchemaVersion(const QString& path, int version);

struct UpgradeOutcome {
    bool ok = true;
    int from = 0;
    int to = 0;
    QString backupPath;  // the copy kept before the upgrade, when one ran
    QString message;     // Persian, for the user, when !ok
    QString detail;      // the technical reason, for the log
};

// Brings the store at `path` to the last step's version before anything else opens it: a copy
// "<path>.bak-<old version>" is written first, then every later step runs in one transaction
// with the new version. A failing step leaves the store as it was; a store newer than the
// steps is refused. A missing file is left to the first connection to report.
UpgradeOutcome UpgradeStore(const QString& path, const std::vector<UpgradeStep>& steps = UpgradeSteps());

// Makes the store and its companion files (-wal, -shm, journal, backups) readable and writable
// by the program's user only, on systems with such rights.
void RestrictStoreFiles(const QString& path);

}  // namespace tolka
