#pragma once
// Who may update this program: only archives signed with the update publisher's private key.
#include <QByteArray>

namespace tolka::update {

// The publisher's Ed25519 public key this program was built to trust (32 raw bytes).
QByteArray PublisherPublicKey();

// True when `signature` is `publicKey`'s Ed25519 signature of exactly `data`.
bool VerifySignature(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

}  // namespace tolka::update
