// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Cipher.hpp"

#include "CipherFixtures.hpp"

#include <gtest/gtest.h>

using namespace torvia;
using torvia::test::opensslCtrBase64;
using torvia::test::pkcs7;

namespace {
// Both keys are exactly 32 bytes, the length the cipher accepts, and keyB is keyA reversed, so the
// wrong-key test below fails on the ciphering itself and not on the key's size.
const std::string keyA = "0123456789abcdefghijklmnopqrstuv";
const std::string keyB = "vutsrqponmlkjihgfedcba9876543210";

// Runs fn and returns the message of the CipherError it throws, or "(no error)" when it returns
// normally. The tests search that message for a word, so a missing error fails the search instead
// of ending the test. Exceptions of other types are not caught and fail the test.
std::string errorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const CipherError& e) {
        return e.what();
    }
    return "(no error)";
}
} // namespace

// Each plaintext is padded with the fixture's pkcs7 and enciphered by openssl. The program must
// give the same Base64 and decrypt it back to the unpadded text, so encryptText pads before the
// CTR stream and decryptText strips the pad after. The empty text still becomes one block of
// sixteen 0x10 bytes.
TEST(Cipher, MatchesOpensslCtrOverPaddedPlaintext) {
    // Lengths around the block size, and more than one block so the
    // counter's increment is covered.
    for (std::string plain :
         {std::string(""), std::string("{}"), std::string(15, 'a'), std::string(16, 'b'), std::string(17, 'c'),
          std::string("{\"theme_name\":\"Dünen — ☀\",\"apply\":\"x\"}") + std::string(70, ' ')}) {
        std::string expected = opensslCtrBase64(pkcs7(plain), keyA);
        // The size is streamed into any failure message because some of the plaintexts are blank
        // or long.
        EXPECT_EQ(Cipher::encryptText(plain, keyA), expected) << plain.size();
        EXPECT_EQ(Cipher::decryptText(expected, keyA), plain) << plain.size();
    }
}

// The pad is never empty. A text of exactly 16 bytes gains a whole block of 0x10, and "abc" gains
// 13 bytes of 0x0d.
TEST(Cipher, PaddingIsAlwaysAddedAndChecked) {
    EXPECT_EQ(Cipher::pad(std::string(16, 'x')), std::string(16, 'x') + std::string(16, '\x10'));
    EXPECT_EQ(Cipher::pad("abc"), "abc" + std::string(13, '\x0d'));
    // CTR output is as long as its input, so 32 bytes plus a 16-byte pad give 48.
    EXPECT_EQ(Cipher::encryptBytes(std::string(32, 'x'), keyA).size(), 48u);
    EXPECT_EQ(Cipher::unpad("abc" + std::string(13, '\x0d')), "abc");
    struct Bad {
        std::string bytes;
        std::string says;
    };
    // Each bad input names the word its error must contain. In the first three, the last 16 bytes
    // disagree, the pad byte is zero, or the pad byte is 17, beyond one block. In the last two,
    // the length is not a positive multiple of 16, the empty string included.
    for (const auto& bad : std::vector<Bad>{{"abc" + std::string(12, '\x0d') + "\x0c", "padding"}, // counts disagree
                                            {std::string(15, 'a') + '\0', "padding"},   // zero is no pad length
                                            {std::string(15, 'a') + '\x11', "padding"}, // longer than a block
                                            {std::string(15, 'a'), "blocks"},
                                            {"", "blocks"}}) {
        EXPECT_NE(errorOf([&] { Cipher::unpad(bad.bytes); }).find(bad.says), std::string::npos);
    }
}

// openssl's CTR adds no padding, so an unpadded text must be refused on decrypt. The 32-byte text
// here ends in '}' (0x7d, far above 16), and the 7-byte one is not whole blocks.
TEST(Cipher, UnpaddedOpensslTextIsBadPadding) {
    // What "openssl enc -aes-256-ctr" gives for an unpadded JSON text: a
    // whole block whose last byte is '}' deciphers to invalid padding.
    std::string ciphered = opensslCtrBase64("{\"theme_name\":\"Sixteen\"}" + std::string(7, ' ') + "}", keyA);
    EXPECT_NE(errorOf([&] { Cipher::decryptText(ciphered, keyA); }).find("padding"), std::string::npos);
    // And one that is not whole blocks.
    std::string shortText = opensslCtrBase64("{\"a\":1}", keyA);
    EXPECT_NE(errorOf([&] { Cipher::decryptText(shortText, keyA); }).find("blocks"), std::string::npos);
}

// A wrong key gives garbage whose padding check fails, and the message must show neither key. Keys
// of 0, 31 and 33 bytes are refused by both encrypt and decrypt with a message naming "32 bytes".
TEST(Cipher, WrongKeyFailsWithoutShowingAnyKey) {
    std::string ciphered = opensslCtrBase64(pkcs7("{\"theme_name\":\"Pack\",\"color\":[\"ffffff\"]}"), keyA);
    std::string msg = errorOf([&] { Cipher::decryptText(ciphered, keyB); });
    EXPECT_NE(msg.find("padding"), std::string::npos) << msg;
    EXPECT_EQ(msg.find(keyA), std::string::npos);
    EXPECT_EQ(msg.find(keyB), std::string::npos);
    for (const std::string& key : {std::string(""), std::string(31, 'k'), std::string(33, 'k')}) {
        std::string m1 = errorOf([&] { Cipher::encryptText("x", key); });
        std::string m2 = errorOf([&] { Cipher::decryptText(ciphered, key); });
        EXPECT_NE(m1.find("32 bytes"), std::string::npos) << m1;
        EXPECT_NE(m2.find("32 bytes"), std::string::npos) << m2;
        // find of an empty string always matches at position 0, so only non-empty keys are looked
        // for in the message.
        if (!key.empty()) {
            EXPECT_EQ(m1.find(key), std::string::npos);
        }
    }
}

// 16, 17 and 18 input bytes give two, one and no '=' signs, and a trailing newline is accepted.
// Inside the text, a wrong length, misplaced or surplus '=', characters outside the alphabet and
// blanks are each refused with a message naming Base64.
TEST(Cipher, Base64IsStrictInsideAndToleratesSurroundingBlanks) {
    EXPECT_EQ(Cipher::base64Encode("any carnal pleas"), "YW55IGNhcm5hbCBwbGVhcw==");
    EXPECT_EQ(Cipher::base64Decode("YW55IGNhcm5hbCBwbGVhcw=="), "any carnal pleas");
    EXPECT_EQ(Cipher::base64Decode("YW55IGNhcm5hbCBwbGVhc3U="), "any carnal pleasu");
    EXPECT_EQ(Cipher::base64Decode("YW55IGNhcm5hbCBwbGVhc3Vy\n"), "any carnal pleasur");
    EXPECT_EQ(Cipher::base64Decode(""), "");
    // The explicit length 3 keeps the embedded NUL, so the round trip proves that encoding is
    // byte-exact for 0x00, 0xff and 0x10.
    EXPECT_EQ(Cipher::base64Decode(Cipher::base64Encode(std::string("\0\xff\x10", 3))), std::string("\0\xff\x10", 3));
    for (const std::string bad : {"YW5", "YW5=5", "YW55IG!u", "YW 55IGNh", "=W55",
                                  "YW55IGNhcm5hbCBwbGVhcw=\n=", "YW55IGNhcm5hbCBwbGVhcw===", "Y==="}) {
        EXPECT_NE(errorOf([&] { Cipher::base64Decode(bad); }).find("Base64"), std::string::npos) << bad;
    }
}

// Bytes that are not valid UTF-8 are replaced by U+FFFD (EF BF BD) instead of failing the decrypt.
// The stray 0xff inside the JSON string is replaced, as is the cut-off 0xc3 at the end. The NUL is
// kept, so 4 bytes become 6.
TEST(Cipher, MalformedUtf8IsReplacedNotRejected) {
    std::string bytes = std::string("{\"n\":\"a\xff") + "b\"}";
    std::string ciphered = opensslCtrBase64(pkcs7(bytes), keyA);
    EXPECT_EQ(Cipher::decryptText(ciphered, keyA), "{\"n\":\"a\xEF\xBF\xBD"
                                                   "b\"}");
    EXPECT_EQ(Cipher::validUtf8(std::string("a\0b\xc3", 4)), std::string("a\0b\xEF\xBF\xBD", 6));
}
