// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz build compiles this file alone (tests/fuzz/meson.build): it
// includes no task machinery, writes no coroutine and reaches no gtkmm
// (tests/layers checks).
#include "platform/Cipher.hpp"

#include <glib.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace torvia {

namespace {

// Raises when the key is not exactly keySize (32) bytes; the message gives both lengths and never
// the key's bytes.
void checkKey(const std::string& key) {
    if (key.size() != Cipher::keySize)
        throw CipherError("Cipher key must be " + std::to_string(Cipher::keySize) + " bytes, not " +
                          std::to_string(key.size()));
}

// AES-256-CTR is its own inverse: the same call enciphers and deciphers.
std::string aesCtr(const std::string& in, const std::string& key) {
    checkKey(key);
    // The unique_ptr frees the context on every path, each throw below included.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw CipherError("Cannot create a cipher context");
    // The counter starts at sixteen zero bytes on every call, so enciphering and deciphering with
    // one key line up without a stored counter.
    const unsigned char iv[Cipher::blockSize] = {};
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           iv) != 1)
        throw CipherError("Cannot set up AES-256-CTR");
    // One spare block of room; counter mode writes as many bytes as it reads, so total ends equal
    // to in.size().
    std::string out(in.size() + Cipher::blockSize, '\0');
    int n = 0;
    int total = 0;
    // Update is skipped for empty input; Final still runs and sets the length, which then stays
    // zero.
    if (!in.empty()) {
        if (EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                              reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) != 1)
            throw CipherError("AES-256-CTR failed");
        total = n;
    }
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &n) != 1)
        throw CipherError("AES-256-CTR failed");
    total += n;
    out.resize(static_cast<std::size_t>(total));
    return out;
}

// Gives the 6-bit value of a character of the standard Base64 alphabet, -1 for any other
// character, '=' included.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

std::string Cipher::pad(const std::string& bytes) {
    // At least one byte is always added: 20 bytes get twelve bytes of value 12, and 32 bytes get a
    // whole extra block of value 16.
    std::size_t n = blockSize - bytes.size() % blockSize; // 1 to 16
    return bytes + std::string(n, static_cast<char>(n));
}

std::string Cipher::unpad(const std::string& bytes) {
    if (bytes.empty() || bytes.size() % blockSize != 0)
        throw CipherError("Cipher text is not a whole number of " + std::to_string(blockSize) + "-byte blocks");
    // The last byte gives the pad length: a block ending in three bytes of value 3 loses those
    // three, while 0 or more than 16 is refused.
    auto n = static_cast<unsigned char>(bytes.back());
    if (n == 0 || n > blockSize) throw CipherError("Deciphered data has invalid padding");
    for (std::size_t i = bytes.size() - n; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) != n) throw CipherError("Deciphered data has invalid padding");
    return bytes.substr(0, bytes.size() - n);
}

std::string Cipher::encryptBytes(const std::string& plain, const std::string& key) {
    checkKey(key);
    return aesCtr(pad(plain), key);
}

std::string Cipher::decryptBytes(const std::string& cipher, const std::string& key) {
    checkKey(key);
    // Checked after the key, so a bad key is reported first, and before any cipher work is done.
    if (cipher.empty() || cipher.size() % blockSize != 0)
        throw CipherError("Cipher text is not a whole number of " + std::to_string(blockSize) + "-byte blocks");
    return unpad(aesCtr(cipher, key));
}

std::string Cipher::base64Encode(const std::string& bytes) {
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes: 5 bytes take 9, and n comes back as 8.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string Cipher::base64Decode(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    std::string body = text.substr(b, e - b);
    if (body.size() % 4 != 0) throw CipherError("Text is not valid Base64 (length is not a multiple of 4)");
    std::size_t padding = 0;
    // Counts one or two trailing '=' signs, which the character check below leaves out and the
    // final length drops.
    if (!body.empty() && body.back() == '=') ++padding;
    if (body.size() >= 2 && body[body.size() - 2] == '=') ++padding;
    for (std::size_t i = 0; i < body.size() - padding; ++i)
        if (base64Value(body[i]) < 0) throw CipherError("Text is not valid Base64 (unexpected character)");
    if (body.empty()) return {};
    std::string out(body.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(body.data()), static_cast<int>(body.size()));
    if (n < 0) throw CipherError("Text is not valid Base64");
    // EVP_DecodeBlock counts each padded group as three bytes, so the padding is taken off: four
    // characters ending in "==" yield 3 bytes, of which 1 is kept.
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

std::string Cipher::validUtf8(const std::string& bytes) {
    // Repaired piece by piece between NUL bytes, which are valid UTF-8 but
    // would end a C string.
    std::string out;
    std::size_t start = 0;
    while (true) {
        // For "a\0b" the pieces "a" and "b" are repaired apart and joined again with the NUL; an
        // empty input gives one empty piece.
        std::size_t nul = bytes.find('\0', start);
        std::size_t len = (nul == std::string::npos ? bytes.size() : nul) - start;
        gchar* v = g_utf8_make_valid(bytes.data() + start, static_cast<gssize>(len));
        out += v;
        g_free(v);
        if (nul == std::string::npos) break;
        out += '\0';
        start = nul + 1;
    }
    return out;
}

std::string Cipher::encryptText(const std::string& plain, const std::string& key) {
    return base64Encode(encryptBytes(plain, key));
}

std::string Cipher::decryptText(const std::string& base64, const std::string& key) {
    // Checked before the Base64 is read, so a key of the wrong length is reported ahead of
    // malformed text.
    checkKey(key);
    return validUtf8(decryptBytes(base64Decode(base64), key));
}

} // namespace torvia
