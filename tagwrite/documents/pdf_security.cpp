#include "tagwrite/documents/pdf_security.h"

#include <array>
#include <cstring>

namespace {

using Digest = std::array<std::uint8_t, 16>;

// MD5 as RFC 1321 defines it.
Digest md5(const std::string& message) {
    static constexpr std::uint32_t k[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static constexpr std::uint8_t shifts[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
    std::string data = message;
    std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    data.push_back('\x80');
    while (data.size() % 64 != 56) data.push_back('\0');
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<char>(bits >> (8 * i)));
    std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (std::size_t block = 0; block < data.size(); block += 64) {
        std::uint32_t m[16];
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(data.data()) + block + 4 * i;
            m[i] = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t f;
            int g;
            if (i < 16) f = (b & c) | (~b & d), g = i;
            else if (i < 32) f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
            else if (i < 48) f = b ^ c ^ d, g = (3 * i + 5) % 16;
            else f = c ^ (b | ~d), g = (7 * i) % 16;
            std::uint32_t rotated = a + f + k[i] + m[g];
            int s = shifts[(i / 16) * 4 + i % 4];
            a = d;
            d = c;
            c = b;
            b += rotated << s | rotated >> (32 - s);
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d;
    }
    Digest digest;
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (8 * (i % 4)));
    return digest;
}

std::string rc4(const std::uint8_t* key, std::size_t key_length, const std::string& data) {
    std::uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key_length]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::string out = data;
    for (std::size_t n = 0, i = 0, j = 0; n < out.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = static_cast<char>(out[n] ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

// SHA-256 and SHA-384/512 as FIPS 180-4 defines them. SHA-256's constants are
// the first 32 bits of SHA-512's (both from the cube roots of the first primes).
constexpr std::uint64_t sha512_k[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL,
};
constexpr std::uint64_t sha512_start[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};
constexpr std::uint64_t sha384_start[8] = {
    0xcbbb9d5dc1059ed8ULL, 0x629a292a367cd507ULL, 0x9159015a3070dd17ULL, 0x152fecd8f70e5939ULL,
    0x67332667ffc00b31ULL, 0x8eb44a8768581511ULL, 0xdb0c2e0d64f98fa7ULL, 0x47b5481dbefa4fa4ULL,
};

std::uint32_t rotr32(std::uint32_t x, int n) { return x >> n | x << (32 - n); }
std::uint64_t rotr64(std::uint64_t x, int n) { return x >> n | x << (64 - n); }

std::string sha256(const std::string& message) {
    std::string data = message;
    std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    data.push_back('\x80');
    while (data.size() % 64 != 56) data.push_back('\0');
    for (int i = 7; i >= 0; --i) data.push_back(static_cast<char>(bits >> (8 * i)));
    std::uint32_t h[8];
    for (int i = 0; i < 8; ++i) h[i] = static_cast<std::uint32_t>(sha512_start[i] >> 32);
    for (std::size_t block = 0; block < data.size(); block += 64) {
        std::uint32_t w[64];
        const auto* p = reinterpret_cast<const std::uint8_t*>(data.data()) + block;
        for (int i = 0; i < 16; ++i)
            w[i] = static_cast<std::uint32_t>(p[4 * i]) << 24 | p[4 * i + 1] << 16 | p[4 * i + 2] << 8 | p[4 * i + 3];
        for (int i = 16; i < 64; ++i) {
            std::uint32_t s0 = rotr32(w[i - 15], 7) ^ rotr32(w[i - 15], 18) ^ (w[i - 15] >> 3);
            std::uint32_t s1 = rotr32(w[i - 2], 17) ^ rotr32(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t t1 = k + (rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25)) + ((e & f) ^ (~e & g)) +
                               static_cast<std::uint32_t>(sha512_k[i] >> 32) + w[i];
            std::uint32_t t2 = (rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            k = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
    }
    std::string digest;
    for (std::uint32_t word : h)
        for (int i = 3; i >= 0; --i) digest.push_back(static_cast<char>(word >> (8 * i)));
    return digest;
}

// SHA-512, or SHA-384 (another start, the first 48 bytes kept).
std::string sha512(const std::string& message, bool sha384) {
    std::string data = message;
    std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    data.push_back('\x80');
    while (data.size() % 128 != 112) data.push_back('\0');
    data.append(8, '\0');  // the length's upper 64 bits
    for (int i = 7; i >= 0; --i) data.push_back(static_cast<char>(bits >> (8 * i)));
    std::uint64_t h[8];
    for (int i = 0; i < 8; ++i) h[i] = sha384 ? sha384_start[i] : sha512_start[i];
    for (std::size_t block = 0; block < data.size(); block += 128) {
        std::uint64_t w[80];
        const auto* p = reinterpret_cast<const std::uint8_t*>(data.data()) + block;
        for (int i = 0; i < 16; ++i) {
            w[i] = 0;
            for (int b = 0; b < 8; ++b) w[i] = w[i] << 8 | p[8 * i + b];
        }
        for (int i = 16; i < 80; ++i) {
            std::uint64_t s0 = rotr64(w[i - 15], 1) ^ rotr64(w[i - 15], 8) ^ (w[i - 15] >> 7);
            std::uint64_t s1 = rotr64(w[i - 2], 19) ^ rotr64(w[i - 2], 61) ^ (w[i - 2] >> 6);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint64_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
        for (int i = 0; i < 80; ++i) {
            std::uint64_t t1 =
                k + (rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41)) + ((e & f) ^ (~e & g)) + sha512_k[i] + w[i];
            std::uint64_t t2 = (rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
            k = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
    }
    std::string digest;
    for (std::uint64_t word : h)
        for (int i = 7; i >= 0; --i) digest.push_back(static_cast<char>(word >> (8 * i)));
    return digest.substr(0, sha384 ? 48 : 64);
}

// AES (FIPS 197) with 128- or 256-bit keys; its S-box is computed once, from
// the multiplicative inverses in GF(2^8) and the affine map.
class Aes {
public:
    explicit Aes(const std::string& key) {
        static const Tables tables;
        t_ = &tables;
        int nk = static_cast<int>(key.size() / 4);
        rounds_ = nk + 6;
        int words = 4 * (rounds_ + 1);
        for (std::size_t i = 0; i < key.size(); ++i) schedule_[i] = static_cast<std::uint8_t>(key[i]);
        std::uint8_t rcon = 1;
        for (int i = nk; i < words; ++i) {
            std::uint8_t t[4];
            for (int b = 0; b < 4; ++b) t[b] = schedule_[4 * (i - 1) + b];
            if (i % nk == 0) {
                std::uint8_t first = t[0];
                t[0] = static_cast<std::uint8_t>(t_->s[t[1]] ^ rcon), t[1] = t_->s[t[2]], t[2] = t_->s[t[3]],
                t[3] = t_->s[first];
                rcon = times2(rcon);
            } else if (nk > 6 && i % nk == 4) {
                for (auto& b : t) b = t_->s[b];
            }
            for (int b = 0; b < 4; ++b) schedule_[4 * i + b] = schedule_[4 * (i - nk) + b] ^ t[b];
        }
    }

    void encrypt(std::uint8_t* block) const {
        add_round_key(block, 0);
        for (int round = 1; round <= rounds_; ++round) {
            std::uint8_t shifted[16];
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) shifted[r + 4 * c] = t_->s[block[r + 4 * ((c + r) % 4)]];
            for (int c = 0; c < 4 && round < rounds_; ++c) {
                std::uint8_t* a = shifted + 4 * c;
                std::uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], all = a0 ^ a1 ^ a2 ^ a3;
                a[0] ^= all ^ times2(a0 ^ a1), a[1] ^= all ^ times2(a1 ^ a2), a[2] ^= all ^ times2(a2 ^ a3),
                    a[3] ^= all ^ times2(a3 ^ a0);
            }
            for (int i = 0; i < 16; ++i) block[i] = shifted[i];
            add_round_key(block, round);
        }
    }

    void decrypt(std::uint8_t* block) const {
        add_round_key(block, rounds_);
        for (int round = rounds_ - 1; round >= 0; --round) {
            std::uint8_t shifted[16];
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) shifted[r + 4 * ((c + r) % 4)] = t_->inverse[block[r + 4 * c]];
            for (int i = 0; i < 16; ++i) block[i] = shifted[i];
            add_round_key(block, round);
            for (int c = 0; c < 4 && round > 0; ++c) {
                std::uint8_t* a = block + 4 * c;
                std::uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
                a[0] = mul(a0, 14) ^ mul(a1, 11) ^ mul(a2, 13) ^ mul(a3, 9);
                a[1] = mul(a0, 9) ^ mul(a1, 14) ^ mul(a2, 11) ^ mul(a3, 13);
                a[2] = mul(a0, 13) ^ mul(a1, 9) ^ mul(a2, 14) ^ mul(a3, 11);
                a[3] = mul(a0, 11) ^ mul(a1, 13) ^ mul(a2, 9) ^ mul(a3, 14);
            }
        }
    }

private:
    struct Tables {
        std::uint8_t s[256], inverse[256];
        Tables() {
            std::uint8_t p = 1, q = 1;
            do {
                p = static_cast<std::uint8_t>(p ^ times2(p));  // p times 3 walks every non-zero element
                q ^= static_cast<std::uint8_t>(q << 1);        // q divided by 3: the inverse of p
                q ^= static_cast<std::uint8_t>(q << 2);
                q ^= static_cast<std::uint8_t>(q << 4);
                if (q & 0x80) q ^= 0x09;
                auto rotl = [](std::uint8_t x, int n) { return static_cast<std::uint8_t>(x << n | x >> (8 - n)); };
                s[p] = static_cast<std::uint8_t>(q ^ rotl(q, 1) ^ rotl(q, 2) ^ rotl(q, 3) ^ rotl(q, 4) ^ 0x63);
            } while (p != 1);
            s[0] = 0x63;
            for (int i = 0; i < 256; ++i) inverse[s[i]] = static_cast<std::uint8_t>(i);
        }
    };

    static std::uint8_t times2(std::uint8_t x) { return static_cast<std::uint8_t>(x << 1 ^ (x & 0x80 ? 0x1B : 0)); }
    static std::uint8_t mul(std::uint8_t x, std::uint8_t by) {
        std::uint8_t product = 0;
        for (; by; by >>= 1, x = times2(x))
            if (by & 1) product ^= x;
        return product;
    }
    void add_round_key(std::uint8_t* block, int round) const {
        for (int i = 0; i < 16; ++i) block[i] ^= schedule_[16 * round + i];
    }

    const Tables* t_;
    int rounds_ = 10;
    std::uint8_t schedule_[240] = {};
};

// CBC over whole blocks, without padding.
std::string aes_cbc(const std::string& key, std::string iv, const std::string& data, bool encrypting) {
    Aes aes(key);
    std::string out = data;
    for (std::size_t at = 0; at + 16 <= out.size(); at += 16) {
        auto* block = reinterpret_cast<std::uint8_t*>(out.data()) + at;
        if (encrypting) {
            for (int i = 0; i < 16; ++i) block[i] ^= static_cast<std::uint8_t>(iv[i]);
            aes.encrypt(block);
            iv.assign(reinterpret_cast<const char*>(block), 16);
        } else {
            std::string next(reinterpret_cast<const char*>(block), 16);
            aes.decrypt(block);
            for (int i = 0; i < 16; ++i) block[i] ^= static_cast<std::uint8_t>(iv[i]);
            iv = next;
        }
    }
    return out;
}

// The hash of revision 6 (and revision 5's plain SHA-256) for the empty
// password, a salt and no user key: ISO 32000-2's algorithm 2.B.
std::string revision_6_hash(const std::string& salt, std::uint32_t revision) {
    std::string k = sha256(salt);
    if (revision == 5) return k;
    for (unsigned round = 0;; ++round) {
        std::string k1;
        for (int i = 0; i < 64; ++i) k1 += k;  // password and user key are empty
        std::string e = aes_cbc(k.substr(0, 16), k.substr(16, 16), k1, true);
        unsigned sum = 0;
        for (int i = 0; i < 16; ++i) sum += static_cast<std::uint8_t>(e[i]);
        k = sum % 3 == 0 ? sha256(e) : sha512(e, sum % 3 == 1);
        if (round >= 63 && static_cast<std::uint8_t>(e.back()) <= round + 1 - 32) break;
    }
    return k.substr(0, 32);
}

bool aes_256_key(const StandardSecurity& security, std::string& key) {
    if (security.user.size() < 48 || security.user_key.size() < 32) return false;
    const std::string& u = security.user;
    if (revision_6_hash(u.substr(32, 8), security.revision) != u.substr(0, 32)) return false;
    std::string intermediate = revision_6_hash(u.substr(40, 8), security.revision);
    key = aes_cbc(intermediate, std::string(16, '\0'), security.user_key.substr(0, 32), false);
    return true;
}

// The 32 bytes an empty password is padded with.
constexpr char padding[] =
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A";

}  // namespace

bool empty_user_password_opens(const StandardSecurity& security, std::string& file_key) {
    std::uint32_t r = security.revision;
    if (r == 5 || r == 6) return aes_256_key(security, file_key);
    if (r < 2 || r > 4 || security.owner.size() < 32 || security.user.size() < 32) return false;
    std::size_t n = r == 2 ? 5 : security.key_bytes;
    if (n < 5 || n > 16) return false;
    std::string pad(padding, 32);
    // The file key from the empty password.
    std::string input = pad + security.owner.substr(0, 32);
    for (int i = 0; i < 4; ++i) input.push_back(static_cast<char>(security.permissions >> (8 * i)));
    input += security.first_id;
    if (r >= 4 && !security.encrypt_metadata) input += std::string(4, '\xFF');
    Digest key = md5(input);
    if (r >= 3)
        for (int i = 0; i < 50; ++i) key = md5(std::string(reinterpret_cast<const char*>(key.data()), n));
    file_key.assign(reinterpret_cast<const char*>(key.data()), n);
    if (r == 2) return rc4(key.data(), n, pad) == security.user.substr(0, 32);
    Digest check = md5(pad + security.first_id);
    std::string value(reinterpret_cast<const char*>(check.data()), 16);
    for (std::uint8_t i = 0; i < 20; ++i) {
        std::uint8_t round_key[16];
        for (std::size_t b = 0; b < n; ++b) round_key[b] = key[b] ^ i;
        value = rc4(round_key, n, value);
    }
    return value == security.user.substr(0, 16);
}

bool deciphered_stream(StreamCipher cipher, const std::string& file_key, std::uint64_t number,
                       std::uint32_t generation, std::string& data) {
    if (cipher == StreamCipher::none) return true;
    std::string key = file_key;
    if (cipher != StreamCipher::aes_256) {
        // Revisions 2 to 4 key each object: the file key, its number and generation, and "sAlT" for AES.
        std::string input = file_key;
        for (int i = 0; i < 3; ++i) input.push_back(static_cast<char>(number >> (8 * i)));
        for (int i = 0; i < 2; ++i) input.push_back(static_cast<char>(generation >> (8 * i)));
        if (cipher == StreamCipher::aes_128) input += "sAlT";
        Digest digest = md5(input);
        key.assign(reinterpret_cast<const char*>(digest.data()), file_key.size() + 5 < 16 ? file_key.size() + 5 : 16);
    }
    if (cipher == StreamCipher::rc4) {
        data = rc4(reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), data);
        return true;
    }
    // AES: the first block is the vector, the last ends in its padding's length.
    if ((cipher == StreamCipher::aes_256 ? key.size() != 32 : key.size() != 16) || data.size() < 32 ||
        data.size() % 16 != 0)
        return false;
    std::string plain = aes_cbc(key, data.substr(0, 16), data.substr(16), false);
    auto pad = static_cast<std::uint8_t>(plain.back());
    if (pad == 0 || pad > 16) return false;
    plain.resize(plain.size() - pad);
    data = std::move(plain);
    return true;
}
