#pragma once
// AES-256-CBC and secure random bytes, through OpenSSL.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

class Crypto {
public:
    // Answers an empty vector only when the system source fails.
    static Bytes random_bytes(size_t count);
    // `key` must be 32 bytes and `iv` 16. Without PKCS#7 the input must be a multiple of 16 bytes.
    static bool aes256_cbc_encrypt(const Bytes& key, const Bytes& iv, const Bytes& plain, bool pkcs7, Bytes& out,
                                   std::string* error = nullptr);
    static bool aes256_cbc_decrypt(const Bytes& key, const Bytes& iv, const Bytes& cipher, bool pkcs7, Bytes& out,
                                   std::string* error = nullptr);
    static Bytes to_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
    static std::string to_string(const Bytes& b) { return std::string(b.begin(), b.end()); }
    static std::string to_hex(const Bytes& b);
    static Bytes from_hex(std::string_view hex);
};
