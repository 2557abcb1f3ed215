/*
 * Checks an Ed25519 signature with OpenSSL's one-shot EVP_DigestVerify. The raw public key becomes
 * an EVP_PKEY, a verify context is set up with no digest because Ed25519 hashes internally, and
 * the whole data is verified in one call.
 */
#include "update/UpdateSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace tolka::update {

bool VerifySignature(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey) {
    // Wrong sizes are rejected before OpenSSL is called: a raw Ed25519 public key is 32 bytes and
    // a signature is 64.
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    static_cast<size_t>(publicKey.size())),
        EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only a return of exactly 1 counts; OpenSSL returns 0 for a bad signature and a negative
    // value for errors.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                            static_cast<size_t>(data.size())) == 1;
}

}  // namespace tolka::update
