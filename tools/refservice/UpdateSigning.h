#pragma once
// The update publisher's side: Ed25519 keys, detached signatures and the update archive (a zip
// holding the program file). The build signs its own archive with it (tolka-updpack); tests
// make archives and keys of their own, good and bad.
#include <QByteArray>
#include <QList>

namespace tolka::refservice {

struct UpdateKeyPair {
    QByteArray privatePem;
    QByteArray publicKey;  // 32 raw bytes
};
UpdateKeyPair GenerateUpdateKeyPair();
// The 64-byte signature of `data`, or empty when the key cannot be read.
QByteArray SignUpdate(const QByteArray& privatePem, const QByteArray& data);

struct ArchiveEntry {
    QByteArray name;
    QByteArray data;
    bool link = false;         // stored as a symbolic link whose target is `data`
    quint32 unixMode = 0755;
};
// A zip archive of the entries, names stored as given.
QByteArray BuildZip(const QList<ArchiveEntry>& entries);

// "tolka-updpack --key <private.pem> --out <archive.zip> --upd-no <number> <name>=<file>...":
// writes the archive (with its "update-number" entry) and <archive.zip>.sig.
int UpdatePackMain(int argc, char** argv);

}  // namespace tolka::refservice
