/*
 * Checks the Rc6 cipher: for each key and plaintext in the table, encryptBlock must give the
 * listed ciphertext and decryptBlock must bring back the plaintext. Keys of 16, 24 and 32 bytes
 * come from the table, and the second test tries other lengths, from no key at all to 255 bytes,
 * requiring only that each round-trips and changes the block.
 */
#include "common/Rc6.h"

#include <gtest/gtest.h>

namespace tolka {
namespace {

// The vectors published with the RC6 paper.
TEST(Rc6, MatchesPublishedVectors) {
    struct Case { const char* key; const char* plain; const char* cipher; };
    const Case cases[] = {
        {"00000000000000000000000000000000", "00000000000000000000000000000000",
         "8fc3a53656b1f778c129df4e9848a41e"},
        {"0123456789abcdef0112233445566778", "02132435465768798a9bacbdcedfe0f1",
         "524e192f4715c6231f51f6367ea43f18"},
        {"000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
         "6cd61bcb190b30384e8a3f168690ae82"},
        {"0123456789abcdef0112233445566778899aabbccddeeff0", "02132435465768798a9bacbdcedfe0f1",
         "688329d019e505041e52e92af95291d4"},
        {"0000000000000000000000000000000000000000000000000000000000000000",
         "00000000000000000000000000000000", "8f5fbd0510d15fa893fa3fda6e857ec2"},
        {"0123456789abcdef0112233445566778899aabbccddeeff01032547698badcfe",
         "02132435465768798a9bacbdcedfe0f1", "c8241816f0d7e48920ad16a1674e5d48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The key schedule is built in the constructor, and the object is const, so both
        // directions run through const methods.
        const Rc6 rc6(QByteArray::fromHex(c.key));
        const QByteArray plain = QByteArray::fromHex(c.plain);
        // The output buffer holds exactly one block.
        QByteArray block(Rc6::kBlockSize, '\0');
        auto* out = reinterpret_cast<unsigned char*>(block.data());
        rc6.encryptBlock(reinterpret_cast<const unsigned char*>(plain.constData()), out);
        EXPECT_EQ(block.toHex(), QByteArray(c.cipher));
        // Input and output are the same buffer here, so decryptBlock has to read the whole block
        // before it writes any of it.
        rc6.decryptBlock(out, out);  // in place
        EXPECT_EQ(block, plain);
    }
}

// Keys outside the published sizes, down to none at all and up to the 64-byte digests we use.
TEST(Rc6, OtherKeyLengthsDecryptWhatTheyEncrypt) {
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    QByteArray previous;
    // Each length runs on the same plaintext, and each ciphertext is compared with the one the
    // previous length produced.
    for (int len : {0, 1, 5, 17, 64, 255}) {
        SCOPED_TRACE(len);
        QByteArray key(len, '\0');
        // The byte pattern depends only on the position, so each longer key begins with the bytes
        // of the shorter one.
        for (int i = 0; i < len; ++i) key[i] = static_cast<char>(i * 37 + 11);
        const Rc6 rc6(key);
        unsigned char block[Rc6::kBlockSize];
        rc6.encryptBlock(reinterpret_cast<const unsigned char*>(plain.constData()), block);
        const QByteArray cipher(reinterpret_cast<const char*>(block), sizeof(block));
        EXPECT_NE(cipher, plain);
        // Since the keys share their leading bytes, a differing ciphertext shows that the extra
        // length itself changes the schedule.
        EXPECT_NE(cipher, previous);
        rc6.decryptBlock(block, block);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block), sizeof(block)), plain);
        previous = cipher;
    }
}

}  // namespace
}  // namespace tolka
