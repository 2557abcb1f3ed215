#pragma once
// The demo shop kept in the service's own SQLite file: a Persian café menu (groups, goods with
// barcodes, prices, discounts and pictures), customers, card readers, users and the documents
// uploaded by terminals. Record lists are written the way the service sends them: arrays of
// objects whose values are all texts.
#include <QByteArray>
#include <QString>
#include <sqlite3.h>
#include <string>

namespace tolka::refservice {

// Thin checked helpers over the C API; each throws std::runtime_error with SQLite's text.
void SqlExec(sqlite3* db, const char* sql);

// Creates the tables when missing.
void EnsureSchema(sqlite3* db);
// Rebuilds the catalogue (groups, goods, customers, card readers, users) when its size differs
// from the one asked for, or always with `force`. Uploaded documents are kept. `single`: a shop
// with one card reader and one goods group (every goods item in it).
void EnsureDemoData(sqlite3* db, int goods, int customers, bool force, bool single = false);

int CountRows(sqlite3* db, const char* table);

// The lists as sent by the service. Goods and customers end with a trailing summary element.
std::string GroupsJson(sqlite3* db);
std::string PosBankJson(sqlite3* db);
std::string UsersJson(sqlite3* db);
std::string CustomersJson(sqlite3* db);
std::string GoodsJson(sqlite3* db);

// Name of a goods item, "" when there is none.
QString GoodsName(sqlite3* db, qint64 id);

// A small update archive holding only release notes (no program file, so a terminal that
// downloads it never replaces itself with demo content).
QByteArray NotesArchive();

// Form encoding of a text value: percent-escapes of UTF-8, with '+' for a space when
// `plusForSpace` (names the terminal decodes with '+' turned into a space).
QString FormEncode(const QString& text, bool plusForSpace);

}  // namespace tolka::refservice
