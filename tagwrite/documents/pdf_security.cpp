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

// The 32 bytes an empty password is padded with.
constexpr char padding[] =
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A";

}  // namespace

bool empty_user_password_opens(const StandardSecurity& security) {
    std::uint32_t r = security.revision;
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
