#pragma once
// RC6-32/20 block cipher (128-bit block) with the standard key schedule for keys of 0..255
// bytes. Packaged libraries refuse the 64-byte keys the system uses, hence our own.
#include <QByteArray>
#include <array>
#include <cstdint>

namespace tolka {

class Rc6 {
public:
    static constexpr int kBlockSize = 16;
    static constexpr int kMaxKeySize = 255;

    // Keys longer than kMaxKeySize are cut to it.
    explicit Rc6(const QByteArray& key);
    Rc6(const unsigned char* key, int length);
    ~Rc6();
    Rc6(const Rc6&) = delete;
    Rc6& operator=(const Rc6&) = delete;

    // `in` and `out` may be the same buffer.
    void encryptBlock(const unsigned char* in, unsigned char* out) const;
    void decryptBlock(const unsigned char* in, unsigned char* out) const;

private:
    static constexpr int kRounds = 20;
    std::array<std::uint32_t, 2 * kRounds + 4> S_{};
};

// Overwrites a buffer in a way the optimiser may not drop.
void WipeBytes(void* data, std::size_t length);

}  // namespace tolka
