#include "account/StoredPassword.h"

#include "common/Cipher.h"
#include "common/CodePage.h"

namespace tolka {

QString MakeStoredPassword(const QString& user, const QString& password) {
    return EncipherText(user.trimmed() + password.trimmed(), AccountCipherKey());
}

QString ReadStoredPassword(const QString& spass, const QString& user) {
    if (spass.isEmpty()) return {};
    QString plain = DecipherText(spass, AccountCipherKey());
    if (!user.isEmpty()) {
        // The stored text went through the code page (Persian yeh and digits come back as their
        // best-fit letters), so the user name is looked for in the same form.
        const QString storedUser = FromAnsi(ToAnsi(user));
        const qsizetype at = plain.indexOf(storedUser, 0, Qt::CaseInsensitive);
        if (at >= 0) plain.remove(at, storedUser.size());
    }
    return plain;
}

}  // namespace tolka
