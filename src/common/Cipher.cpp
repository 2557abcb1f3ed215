/*
 * Enciphers and deciphers texts with RC6 in 8-bit CFB, keyed by the SHA-512 digest of the key's
 * Windows-1256 bytes, and keeps the two process-wide keys behind a mutex. EncipherText converts to
 * ANSI bytes, runs Cfb8 forward and Base64-encodes the result. DecipherText trims the text,
 * Base64-decodes it, runs Cfb8 backward and trims the plain bytes. Key and text buffers in between
 * are zeroed with WipeBytes once used.
 */
#include "common/Cipher.h"

#include "common/CodePage.h"
#include "common/Rc6.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QMutexLocker>

#include <cstring>

namespace tolka {
namespace {

QString BuiltInAccountKey() { return QStringLiteral("kmtrb"); }
QString BuiltInWaiterKey() { return QStringLiteral("KmTrB507"); }

// A function-local static, built on first call, so the keys exist before any reader asks for them,
// whatever the static initialisation order.
struct KeyStore {
    QMutex mutex;
    QString account = BuiltInAccountKey();
    QString waiter = BuiltInWaiterKey();
};
KeyStore& Keys() {
    static KeyStore store;
    return store;
}

void Wipe(QByteArray& a) {
    if (!a.isEmpty()) WipeBytes(a.data(), static_cast<std::size_t>(a.size()));
}

// 8-bit CFB: the register always takes the cipher byte, so the same loop serves both ways.
QByteArray Cfb8(const QByteArray& input, const QString& key, bool encrypt) {
    QByteArray keyBytes = ToAnsi(key);
    QByteArray digest = QCryptographicHash::hash(keyBytes, QCryptographicHash::Sha512);
    Wipe(keyBytes);
    // The 64-byte digest is the RC6 key, so every key text yields a key of the same length.
    const Rc6 rc6(digest);
    Wipe(digest);

    unsigned char reg[Rc6::kBlockSize] = {};
    unsigned char out[Rc6::kBlockSize];
    rc6.encryptBlock(reg, reg);  // the IV is the cipher of a zero block

    QByteArray result(input.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < input.size(); ++i) {
        // Each byte costs one block encryption of the 16-byte register, and only the first output
        // byte is used.
        rc6.encryptBlock(reg, out);
        const auto in = static_cast<unsigned char>(input.at(i));
        const auto res = static_cast<unsigned char>(in ^ out[0]);
        // The register must take the cipher byte: when enciphering that is the XOR result, when
        // deciphering it is the input.
        const unsigned char cipherByte = encrypt ? res : in;
        // Shifts the register one byte left and appends the cipher byte, so each keystream byte
        // depends on the last 16 cipher bytes.
        std::memmove(reg, reg + 1, sizeof(reg) - 1);
        reg[sizeof(reg) - 1] = cipherByte;
        result[i] = static_cast<char>(res);
    }
    WipeBytes(reg, sizeof(reg));
    WipeBytes(out, sizeof(out));
    return result;
}

bool IsEdgeByte(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsEdgeChar(QChar c) { return c.unicode() <= 32 || c.isSpace() || c.category() == QChar::Other_Control; }

}  // namespace

QString EncipherText(const QString& plain, const QString& key) {
    if (plain.isEmpty()) return {};
    QByteArray bytes = ToAnsi(plain);
    const QByteArray enc = Cfb8(bytes, key, true);
    Wipe(bytes);
    return QString::fromLatin1(enc.toBase64());
}

QString DecipherText(const QString& enc, const QString& key) {
    qsizetype from = 0, to = enc.size();
    while (from < to && IsEdgeChar(enc.at(from))) ++from;
    while (to > from && IsEdgeChar(enc.at(to - 1))) --to;
    // Empty or blank-only input gives "" without running the cipher.
    if (from == to) return {};
    const QByteArray data = QByteArray::fromBase64(enc.mid(from, to - from).toLatin1());
    QByteArray plain = Cfb8(data, key, false);

    qsizetype a = 0, b = plain.size();
    while (a < b && IsEdgeByte(plain.at(a))) ++a;
    while (b > a && IsEdgeByte(plain.at(b - 1))) --b;
    const QString text = FromAnsi(plain.mid(a, b - a));
    Wipe(plain);
    return text;
}

QString AccountCipherKey() {
    KeyStore& k = Keys();
    QMutexLocker lock(&k.mutex);
    return k.account;
}

QString WaiterCipherKey() {
    KeyStore& k = Keys();
    QMutexLocker lock(&k.mutex);
    return k.waiter;
}

void SetCipherKeys(const QString& account, const QString& waiter) {
    KeyStore& k = Keys();
    QMutexLocker lock(&k.mutex);
    k.account = account.isEmpty() ? BuiltInAccountKey() : account;
    k.waiter = waiter.isEmpty() ? BuiltInWaiterKey() : waiter;
}

}  // namespace tolka
