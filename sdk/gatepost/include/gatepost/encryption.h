#pragma once

#include <skysdk/export.h>

#include <string>
#include <vector>

namespace gatepost {

// Hashing, encoding and cipher routines on OpenSSL's libcrypto. Stateless; callable
// from any thread. Hexadecimal results are lower case, two digits per byte.
class SKYSDK_API IEncryption {
public:
    IEncryption() = delete;
    IEncryption& operator=(const IEncryption&) = default;
    IEncryption& operator=(IEncryption&&) = default;

    // SHA-256 of the bytes of data as 64 hex digits; empty on failure.
    static std::string Sha256(const std::string& data);

    // Standard Base64 with "=" padding. With newlines, a line feed follows every
    // 64 characters and the last line. A negative length or a null pointer with a
    // non-zero length gives an empty text.
    static std::string Base64Encode(const char* data, int length, bool newlines);

    // Decodes what Base64Encode wrote with the same newlines flag. Undecodable input
    // gives whatever could be decoded, possibly nothing.
    static std::string Base64Decode(const char* data, int length, bool newlines);

    // HMAC-SHA256 of data keyed with key (any length, empty included) as 64 hex
    // digits; empty on failure.
    static std::string HmacSha256(const std::string& key, const std::string& data);

    // AES-256-CBC with PKCS#7 padding; key is 32 bytes, iv 16 bytes. Return 0 and
    // leave the result in out, or -1 (a null pointer, a negative length, a wrong key
    // or a bad padding on decryption).
    static int Aes256Encrypt(const unsigned char* data, int length, const unsigned char* key,
                             const unsigned char* iv, std::vector<unsigned char>& out);
    static int Aes256Decrypt(const unsigned char* data, int length, const unsigned char* key,
                             const unsigned char* iv, std::vector<unsigned char>& out);
};

}  // namespace gatepost
