/*
 * Produces random bytes, encrypts and decrypts with AES-256-CBC through OpenSSL, and converts
 * bytes to and from hex. Both cipher directions share run_cipher, which checks sizes before it
 * touches OpenSSL and reports failure by returning false with an optional reason. Nothing is kept
 * between calls.
 */
#include "engine/core/crypto.hpp"

#include <memory>

#include <openssl/evp.h>
#include <openssl/rand.h>

Bytes Crypto::random_bytes(size_t count) {
    Bytes out(count);
    if (count == 0) return out;
    if (RAND_bytes(out.data(), int(count)) != 1) return {};
    return out;
}

namespace {
bool run_cipher(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& in, bool pkcs7, Bytes& out,
                std::string* error) {
    // Clearing the output means a failed call never leaves partial data with the caller.
    auto fail = [&](const char* why) {
        if (error) *error = why;
        out.clear();
        return false;
    };
    if (key.size() != 32) return fail("key must be 32 bytes");
    if (iv.size() != 16) return fail("iv must be 16 bytes");
    if (!pkcs7 && in.size() % 16 != 0) return fail("input is not a whole number of blocks");
    // Cipher text consists of whole blocks in either padding mode, so this holds with PKCS#7 too.
    if (!encrypt && in.size() % 16 != 0) return fail("cipher text is not a whole number of blocks");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) return fail("cipher context unavailable");
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return fail("cipher init failed");
    EVP_CIPHER_CTX_set_padding(ctx.get(), pkcs7 ? 1 : 0);
    // Leaves room for padding, which adds 1 to 16 bytes: 16 bytes of plain text become 32. `out`
    // must not be the same object as `in`, because it is overwritten here.
    out.assign(in.size() + 32, 0);
    int written = 0, final_len = 0;
    // Empty input goes straight to the final step, which with PKCS#7 still yields one full block
    // when encrypting.
    if (!in.empty() && EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), int(in.size())) != 1)
        return fail("cipher update failed");
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &final_len) != 1)
        return fail(encrypt ? "cipher final failed" : "bad padding or wrong key");
    out.resize(size_t(written + final_len));
    return true;
}
} // namespace

bool Crypto::aes256_cbc_encrypt(const Bytes& key, const Bytes& iv, const Bytes& plain, bool pkcs7, Bytes& out,
                                std::string* error) {
    return run_cipher(true, key, iv, plain, pkcs7, out, error);
}

bool Crypto::aes256_cbc_decrypt(const Bytes& key, const Bytes& iv, const Bytes& cipher, bool pkcs7, Bytes& out,
                                std::string* error) {
    return run_cipher(false, key, iv, cipher, pkcs7, out, error);
}

std::string Crypto::to_hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(b.size() * 2);
    for (uint8_t c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

Bytes Crypto::from_hex(std::string_view hex) {
    auto v = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Bytes out;
    // Takes digits in pairs, "1f" giving 1 * 16 + 15 = 31. A single digit left at the end is
    // ignored, while a character that is not hex empties the whole result.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = v(hex[i]), lo = v(hex[i + 1]);
        if (hi < 0 || lo < 0) return {};
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return out;
}
