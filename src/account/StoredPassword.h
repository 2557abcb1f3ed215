#pragma once
// The account password as the Settings row keeps it (column spass): never in the clear.
#include <QString>

namespace tolka {

// The trimmed user name followed by the trimmed password, enciphered under the account key.
QString MakeStoredPassword(const QString& user, const QString& password);
// Deciphers `spass` and removes the first occurrence of `user` (without regard to case), which
// is its prefix; a password that itself holds the user name keeps it. "" for an empty spass.
QString ReadStoredPassword(const QString& spass, const QString& user);

}  // namespace tolka
