// The supplied category picture catalogue must load into the schema's table as it stands.
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Returns an empty string when the file cannot be opened, which the emptiness assert below then
// reports.
QString ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(CategoryCatalogue, LoadsAllRowsInPersianLetters) {
    // The catalogue is read from the folder of the schema file whose path TOLKA_SCHEMA_SQL gives.
    const QString resources = QFileInfo(QStringLiteral(TOLKA_SCHEMA_SQL)).absolutePath();
    const QString schema = ReadFile(QStringLiteral(TOLKA_SCHEMA_SQL));
    const QString catalogue = ReadFile(resources + QStringLiteral("/category_catalogue.sql"));
    ASSERT_FALSE(catalogue.isEmpty());
    // Only the StuffCatImages CREATE statement is taken, up to its first semicolon, so the
    // catalogue loads into the table exactly as the schema defines it.
    const auto table = QRegularExpression(QStringLiteral("CREATE TABLE StuffCatImages\\s*\\([^;]*\\);")).match(schema);
    ASSERT_TRUE(table.hasMatch());

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Closes the database on every exit, including the early return of a failed ASSERT.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, table.captured(0).toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK) << err;
    ASSERT_EQ(sqlite3_exec(db, catalogue.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK) << err;

    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ID, CatName, LikeName FROM StuffCatImages ORDER BY ID", -1, &st, nullptr), SQLITE_OK);
    // Ids must run from 0 without gaps, 110 rows in all, each with a non-blank name that differs
    // from its LikeName and from every other CatName.
    int expectedId = 0;
    QSet<QString> catNames;
    while (sqlite3_step(st) == SQLITE_ROW) {
        EXPECT_EQ(sqlite3_column_int(st, 0), expectedId);
        const QString cat = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        const QString like = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
        SCOPED_TRACE(cat.toStdString());
        EXPECT_FALSE(cat.trimmed().isEmpty());
        EXPECT_FALSE(like.trimmed().isEmpty());
        EXPECT_NE(cat, like);
        EXPECT_FALSE(catNames.contains(cat));
        catNames.insert(cat);
        for (const QChar c : cat + like) {
            // Arabic yeh, alef maksura and kaf would never match what a Persian keyboard types
            EXPECT_TRUE(c != QChar(0x064A) && c != QChar(0x0649) && c != QChar(0x0643)) << expectedId;
            // Only blanks and the Arabic block are allowed, which also rules out Latin letters,
            // digits and the zero-width non-joiner.
            EXPECT_TRUE(c == QLatin1Char(' ') || (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)) << expectedId;
        }
        ++expectedId;
    }
    sqlite3_finalize(st);
    EXPECT_EQ(expectedId, 110);
}

}  // namespace
