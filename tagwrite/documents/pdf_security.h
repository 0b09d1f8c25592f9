#pragma once
// Whether an encrypted PDF opens without a password: the standard security
// handler's check of the empty user password (revisions 2 to 4, RC4 and MD5).
// The later revisions (AES-256) are not checked, and count as closed. Host only.

#include <cstdint>
#include <string>

struct StandardSecurity {
    std::uint32_t revision = 0;
    std::uint32_t key_bytes = 5;  // /Length in bytes: 5 for 40 bits, up to 16
    std::string owner, user;      // /O and /U
    std::uint32_t permissions = 0;
    std::string first_id;         // the first string of the trailer's /ID
    bool encrypt_metadata = true;
};

bool empty_user_password_opens(const StandardSecurity& security);
