/*
 * Customer reads and settings for the invoice desk: one customer row by ID, the mobile and address
 * boxes after the customer box changes, a lookup by mobile number in three digit sets, the default
 * customer kept as "UserDef" in Config.ini, and a customer's recent addresses with an optional
 * contains-filter. The functions share no state; each reads or writes the database or config file
 * it is given.
 */
#include "desk/Customers.h"

#include "common/Messages.h"
#include "common/TextFold.h"
#include "common/TextUtils.h"
#include "store/SqlValues.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QSqlQuery>

namespace tolka::desk {

QString CustomerListSql() {
    return QStringLiteral("select ID, DTD_Name, mobile, addr, RemainAcc from Customers");
}

std::optional<CustomerInfo> LoadCustomer(const QSqlDatabase& db, qint64 id) {
    // Columns are read back by position 0 to 9, so the select list and the assignments below must
    // keep the same order.
    QSqlQuery q = Exec(db, QStringLiteral("select ID, DTD_Name, mobile, addr, RemainAcc, accGrp, ldr, dpt, dtd, "
                                          "DTD_FullCode from Customers where ID=:ID"),
                       {{"ID", id}});
    // No matching row gives nullopt; if several rows matched, only the first is used.
    if (!q.next()) return std::nullopt;
    CustomerInfo c;
    c.ID = IntOf(q.value(0));
    c.DTD_Name = TextOf(q.value(1));
    c.mobile = TextOf(q.value(2));
    c.addr = TextOf(q.value(3));
    c.RemainAcc = IntOf(q.value(4));
    c.accGrp = IntOf(q.value(5));
    c.ldr = TextOf(q.value(6));
    c.dpt = TextOf(q.value(7));
    c.dtd = TextOf(q.value(8));
    c.DTD_FullCode = TextOf(q.value(9));
    return c;
}

CustomerBoxes CustomerChanged(const QSqlDatabase& db, qint64 customerId, bool shown, bool loadFromDraft) {
    CustomerBoxes out;
    // Neither a shown customer nor a held invoice: the address is set to an empty string (clear
    // the box), unlike an unset address, which means keep it; the mobile comes back empty.
    if (!shown && !loadFromDraft) {
        out.address = QString();
        return out;
    }
    std::optional<CustomerInfo> c;
    if (shown) c = LoadCustomer(db, customerId);
    if (c) out.mobile = c->mobile;
    // From a held invoice the address stays unset, so the invoice's own address is kept; otherwise
    // a customer that did not load clears it.
    if (!loadFromDraft) out.address = c ? c->addr : QString();
    return out;
}

std::optional<qint64> MobileLookup(const QSqlDatabase& db, const QString& mobileText, bool withMessages) {
    // Persian or Arabic-Indic digits (a Persian keyboard, a phone's order) are the same number;
    // blanks and ZWNJ count as nothing.
    const QString mobile = Folded(mobileText, FoldKind::UserName);
    // Example: "0912 345 678" folds to 10 characters and is refused here, before any query.
    if (mobile.size() != 11) {
        if (withMessages) ShowMyToast(2, QStringLiteral("تلفن همراه را بصورت 11 رقمی همراه با صفر وارد نمایید"));
        return std::nullopt;
    }
    // Older records may hold the number in one of the other digit sets; the three spellings keep
    // the lookup on the mobile index.
    const auto inDigits = [&mobile](char16_t zero) {
        QString s = mobile;
        for (QChar& c : s)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) c = QChar(char16_t(zero + (c.unicode() - u'0')));
        return s;
    };
    QSqlQuery q = Exec(db, QStringLiteral("select ID from Customers where mobile in (:mobile, :persian, :arabic)"),
                       {{"mobile", mobile}, {"persian", inDigits(0x06F0)}, {"arabic", inDigits(0x0660)}});
    // When several customers share the number, only the first row's ID is returned.
    if (q.next()) return IntOf(q.value(0));
    if (withMessages) ShowMyToast(3, QStringLiteral("تلفن همراه وارد شده در سیستم یافت نشد"));
    return std::nullopt;
}

// QChar(8) is the Backspace control character a key press delivers.
bool MobileKeyAccepted(QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QChar(8); }

qint64 ReadDefaultCustomer() {
    bool ok = false;
    const qint64 v = ReadConfigValue(ConfigIniPath(), QStringLiteral("UserDef")).trimmed().toLongLong(&ok);
    // Empty or non-numeric text gives -1; a stored 0 comes back as 0.
    return ok ? v : -1;
}

qint64 SetDefaultCustomer(qint64 key, const QString& boxText) {
    // Any key ≤ 0 is stored as -1, so "UserDef" holds either a positive ID or -1.
    const qint64 def = key > 0 ? key : -1;
    WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QString::number(def));
    if (def == -1)
        ShowMyToast(2, QStringLiteral("مشتری پیش فرض حذف شد"));
    else
        ShowMyToast(2, QStringLiteral("مشتری پیش فرض به \"") + boxText + QStringLiteral("\" تغییر پیدا کرد"));
    return def;
}

QStringList RecentAddresses(const QSqlDatabase& db, qint64 customerId, const QString& filter) {
    const QString text = filter.trimmed();
    QStringList out;
    QSqlQuery q;
    // An empty or all-blank filter lists every address of the customer, in ID order.
    if (text.isEmpty()) {
        q = Exec(db, QStringLiteral("select RAU_Addr from RecentAddrUsers where RAU_ID = :id ORDER BY ID"),
                 {{"id", customerId}});
    } else {
        QString pattern = text;
        // Backslash is escaped first, else the backslashes added for % and _ would be doubled;
        // example: "50%" becomes the pattern "%50\%%", matching that text literally anywhere in
        // the address.
        pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('%'), QLatin1String("\\%"))
            .replace(QLatin1Char('_'), QLatin1String("\\_"));
        q = Exec(db,
                 QStringLiteral("select RAU_Addr from RecentAddrUsers where RAU_ID = :id and "
                                "RAU_Addr LIKE :p ESCAPE '\\' ORDER BY ID"),
                 {{"id", customerId}, {"p", QLatin1Char('%') + pattern + QLatin1Char('%')}});
    }
    while (q.next()) out.append(TextOf(q.value(0)));
    return out;
}

}  // namespace tolka::desk
