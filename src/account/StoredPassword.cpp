#include "account/StoredPassword.h"

#include "common/Cipher.h"

namespace tolka {

QString MakeStoredPassword(const QString& user, const QString& password) {
    return EncipherText(user.trimmed() + password.trimmed(), AccountCipherKey());
}

QString ReadStoredPassword(const QString& spass, const QString& user) {
    if (spass.isEmpty()) return {};
    QString plain = DecipherText(spass, AccountCipherKey());
    if (!user.isEmpty()) {
        const qsizetype at = plain.indexOf(user, 0, Qt::CaseInsensitive);
        if (at >= 0) plain.remove(at, user.size());
    }
    return plain;
}

}  // namespace tolka
