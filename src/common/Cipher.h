#pragma once
// Texts stored or exchanged enciphered (account password, waiter tokens): RC6 in 8-bit CFB
// mode under the SHA-512 of the key, carried as Base64 of Windows-1256 bytes.
#include <QString>

namespace tolka {

// Base64 text; "" for "".
QString EncipherText(const QString& plain, const QString& key);
// The plain text with blanks and control characters at both ends removed.
QString DecipherText(const QString& enc, const QString& key);

// The built-in keys, here and nowhere else. The store loads overrides from the settings file
// at start; an empty override keeps the built-in key, so a missing entry can never silently
// switch to enciphering under an empty key. Safe from any thread.
QString AccountCipherKey();
QString WaiterCipherKey();
void SetCipherKeys(const QString& account, const QString& waiter);

}  // namespace tolka
