// SPDX-License-Identifier: GPL-3.0-or-later
// Makes enciphered texts with the openssl command line, so the tests compare
// the program's cipher with the standard tool rather than with itself.
#pragma once

#include "platform/CommandRunner.hpp"
#include "platform/Task.hpp"
#include "support/RunUntilDone.hpp"

#include <string>

namespace torvia::test {

inline std::string hexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// PKCS#7: 1 to 16 bytes, each holding the pad length.
inline std::string pkcs7(const std::string& bytes) {
    std::size_t n = 16 - bytes.size() % 16;
    return bytes + std::string(n, static_cast<char>(n));
}

// "openssl enc -aes-256-ctr" with a zero first counter block and Base64 on
// one line. CTR is a stream mode, so openssl adds no padding: the caller
// pads (or not) before.
inline std::string opensslCtrBase64(const std::string& bytes, const std::string& key) {
    std::string hexKey = hexOf(key);
    CommandOptions options;
    options.input = bytes;
    options.masked = {hexKey};
    options.echo = false;
    CommandRunner runner(options);
    return runUntilDone(runner.text(
        {"openssl", "enc", "-aes-256-ctr", "-K", hexKey, "-iv", "00000000000000000000000000000000", "-base64", "-A"}));
}

} // namespace torvia::test
