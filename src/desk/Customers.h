#pragma once
// The invoice's customer: choosing one, finding one by mobile number, the terminal's default
// customer and the customer's recent delivery addresses.
#include <QChar>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace tolka::desk {

// The customers list of the customer box, with the columns the desk shows and uses.
QString CustomerListSql();

struct CustomerInfo {
    qint64 ID = 0;
    QString DTD_Name;
    QString mobile;
    QString addr;
    qint64 RemainAcc = 0;
    // The account a factor books the sale to.
    qint64 accGrp = 0;
    QString ldr, dpt, dtd, DTD_FullCode;
};
std::optional<CustomerInfo> LoadCustomer(const QSqlDatabase& db, qint64 id);

// What the mobile and address boxes show after the customer box changed. `shown` is whether the
// box shows a customer; an invoice loaded from a held one keeps its own address (address unset).
struct CustomerBoxes {
    QString mobile;
    std::optional<QString> address;
};
CustomerBoxes CustomerChanged(const QSqlDatabase& db, qint64 customerId, bool shown, bool loadFromDraft);

// Finds the customer with this mobile number (11 characters once folded: any digit set, blanks
// dropped). With messages (Enter, the find button, the settlement) a wrong length or an unknown
// number is told; without, nothing is.
std::optional<qint64> MobileLookup(const QSqlDatabase& db, const QString& mobileText, bool withMessages);

// Keys the mobile box accepts: the digits 0 to 9 and Backspace.
bool MobileKeyAccepted(QChar c);

// The default customer (Config.ini "UserDef"); -1 when none or unreadable.
qint64 ReadDefaultCustomer();
// Makes `key` the default (a key ≤ 0 removes it), writes "UserDef" and tells the cashier.
// `boxText` is what the customer box shows. Returns the new default.
qint64 SetDefaultCustomer(qint64 key, const QString& boxText);

// The customer's recent addresses whose text contains the trimmed filter (all when it is empty).
QStringList RecentAddresses(const QSqlDatabase& db, qint64 customerId, const QString& filter);

}  // namespace tolka::desk
