// SPDX-License-Identifier: GPL-3.0-or-later
// AES-256 in counter mode with PKCS#7 padding, and Base64.
//
// The text form: plaintext bytes are padded with PKCS#7 to whole 16-byte
// blocks, enciphered with AES-256-CTR whose first counter block is sixteen
// zero bytes (the counter then counts up as one 128-bit big-endian number),
// and the cipher text is written as standard Base64 (RFC 4648, "=" padding,
// no line breaks).
//
// The key is never part of any message this module produces.
#pragma once

#include <stdexcept>
#include <string>

namespace torvia {

class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Cipher {
public:
    static constexpr std::size_t keySize = 32;
    static constexpr std::size_t blockSize = 16;

    // Text in, Base64 out. Raises CipherError for a key that is not 32 bytes.
    static std::string encryptText(const std::string& plain, const std::string& key);

    // Base64 in, text out. Leading and trailing blanks and line breaks of the
    // Base64 text are ignored; anything else that is not Base64 raises, as
    // do a cipher text that is not whole blocks and bad padding. Byte
    // sequences that are not UTF-8 come back as U+FFFD instead of failing.
    static std::string decryptText(const std::string& base64, const std::string& key);

    // The raw steps, bytes held in std::string.
    static std::string encryptBytes(const std::string& plain, const std::string& key);  // pads, then enciphers
    static std::string decryptBytes(const std::string& cipher, const std::string& key); // deciphers, then unpads
    static std::string pad(const std::string& bytes);
    static std::string unpad(const std::string& bytes);
    static std::string base64Encode(const std::string& bytes);
    static std::string base64Decode(const std::string& text);
    // Replaces malformed UTF-8 with U+FFFD.
    static std::string validUtf8(const std::string& bytes);
};

} // namespace torvia
