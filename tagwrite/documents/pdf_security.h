#pragma once
// Whether an encrypted PDF opens without a password, and the key that then
// opens its streams: the standard security handler's check of the empty user
// password, revisions 2 to 4 (RC4 and MD5, AES-128) and 5 and 6 (AES-256 and
// SHA-2). The streams are needed for a page tree kept in object streams. Host only.

#include <cstdint>
#include <string>

struct StandardSecurity {
    std::uint32_t revision = 0;
    std::uint32_t key_bytes = 5;  // /Length in bytes: 5 for 40 bits, up to 16
    std::string owner, user;      // /O and /U
    std::string user_key;         // /UE (revisions 5 and 6)
    std::uint32_t permissions = 0;
    std::string first_id;         // the first string of the trailer's /ID
    bool encrypt_metadata = true;
};

// How streams are enciphered: the crypt filter's method.
enum class StreamCipher : std::uint8_t { none, rc4, aes_128, aes_256 };

// True when the empty user password opens the file; key is then the file key.
bool empty_user_password_opens(const StandardSecurity& security, std::string& key);

// The data of the stream of object number and generation, deciphered with the
// file key; false when it cannot be (AES data that is no whole number of blocks).
bool deciphered_stream(StreamCipher cipher, const std::string& key, std::uint64_t number, std::uint32_t generation,
                       std::string& data);
