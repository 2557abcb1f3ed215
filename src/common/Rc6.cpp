/*
 * Implements the RC6 block cipher on 32-bit little-endian words. The constructor expands the key
 * into the round-key table S_, and encryptBlock and decryptBlock run the 20 rounds over that table
 * in opposite directions. The constructor zeroes its key words once used, and the destructor
 * zeroes S_.
 */
#include "common/Rc6.h"

#include <algorithm>
#include <vector>

namespace tolka {
namespace {

constexpr std::uint32_t kP32 = 0xB7E15163u;
constexpr std::uint32_t kQ32 = 0x9E3779B9u;

inline std::uint32_t Rotl(std::uint32_t x, std::uint32_t n) {
    n &= 31;
    // The n == 0 case is guarded because 32 - n would then shift by 32, which C++ leaves
    // undefined.
    return n ? (x << n) | (x >> (32 - n)) : x;
}
inline std::uint32_t Rotr(std::uint32_t x, std::uint32_t n) {
    n &= 31;
    return n ? (x >> n) | (x << (32 - n)) : x;
}
// Little-endian: byte 0 becomes the low byte of the word.
inline std::uint32_t Load(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline void Store(std::uint32_t v, unsigned char* p) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

void WipeBytes(void* data, std::size_t length) {
    // Writes go through a volatile pointer, so each store counts as observable and is not removed
    // as dead.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (length--) *p++ = 0;
}

Rc6::Rc6(const QByteArray& key)
    : Rc6(reinterpret_cast<const unsigned char*>(key.constData()), static_cast<int>(key.size())) {}

Rc6::Rc6(const unsigned char* key, int length) {
    const int b = std::clamp(length, 0, kMaxKeySize);
    // At least one word, so an empty key still gives the mixing loop a slot in L.
    const int c = std::max(1, (b + 3) / 4);
    std::vector<std::uint32_t> L(static_cast<std::size_t>(c), 0);
    // Runs from the last byte down, so key[0] ends up as the low byte of L[0].
    for (int i = b - 1; i >= 0; --i) L[i / 4] = (L[i / 4] << 8) + key[i];

    const int t = static_cast<int>(S_.size());
    S_[0] = kP32;
    for (int i = 1; i < t; ++i) S_[i] = S_[i - 1] + kQ32;

    std::uint32_t A = 0, B = 0;
    int i = 0, j = 0;
    // Makes three passes over the longer of S_ and L: a 64-byte key (c = 16, t = 44) gives 132
    // mixing steps.
    for (int s = 0, v = 3 * std::max(c, t); s < v; ++s) {
        A = S_[i] = Rotl(S_[i] + A + B, 3);
        B = L[j] = Rotl(L[j] + A + B, A + B);
        i = (i + 1) % t;
        j = (j + 1) % c;
    }
    WipeBytes(L.data(), L.size() * sizeof(std::uint32_t));
}

Rc6::~Rc6() { WipeBytes(S_.data(), sizeof(S_)); }

void Rc6::encryptBlock(const unsigned char* in, unsigned char* out) const {
    // All four words are loaded before anything is stored, which lets in and out be the same
    // buffer.
    std::uint32_t A = Load(in), B = Load(in + 4), C = Load(in + 8), D = Load(in + 12);
    B += S_[0];
    D += S_[1];
    for (int i = 1; i <= kRounds; ++i) {
        // t and u come from B and D through x(2x+1) rotated left by 5; their low five bits become
        // the data-dependent rotation amounts.
        const std::uint32_t t = Rotl(B * (2 * B + 1), 5);
        const std::uint32_t u = Rotl(D * (2 * D + 1), 5);
        A = Rotl(A ^ t, u) + S_[2 * i];
        C = Rotl(C ^ u, t) + S_[2 * i + 1];
        // Rotates the four words one place: (A, B, C, D) becomes (B, C, D, A).
        const std::uint32_t a = A;
        A = B;
        B = C;
        C = D;
        D = a;
    }
    A += S_[2 * kRounds + 2];
    C += S_[2 * kRounds + 3];
    Store(A, out);
    Store(B, out + 4);
    Store(C, out + 8);
    Store(D, out + 12);
}

void Rc6::decryptBlock(const unsigned char* in, unsigned char* out) const {
    std::uint32_t A = Load(in), B = Load(in + 4), C = Load(in + 8), D = Load(in + 12);
    C -= S_[2 * kRounds + 3];
    A -= S_[2 * kRounds + 2];
    // Runs the rounds in reverse, undoing the word rotation first and then each step with
    // subtraction and right rotation.
    for (int i = kRounds; i >= 1; --i) {
        const std::uint32_t d = D;
        D = C;
        C = B;
        B = A;
        A = d;
        const std::uint32_t u = Rotl(D * (2 * D + 1), 5);
        const std::uint32_t t = Rotl(B * (2 * B + 1), 5);
        C = Rotr(C - S_[2 * i + 1], t) ^ u;
        A = Rotr(A - S_[2 * i], u) ^ t;
    }
    D -= S_[1];
    B -= S_[0];
    Store(A, out);
    Store(B, out + 4);
    Store(C, out + 8);
    Store(D, out + 12);
}

}  // namespace tolka
