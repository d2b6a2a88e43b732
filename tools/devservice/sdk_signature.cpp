#include "devservice/sdk_signature.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace devservice {
namespace {

std::string Hex(const unsigned char* bytes, size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(2 * n, '\0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

}  // namespace

std::string Sha256Hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr)) return {};
    return Hex(md, n);
}

std::string HmacSha256Hex(std::string_view key, std::string_view data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // An empty key is a valid HMAC key; hand OpenSSL a real address for it rather than null.
    static const unsigned char kEmpty = 0;
    const void* key_bytes = key.empty() ? &kEmpty : static_cast<const void*>(key.data());
    if (!HMAC(EVP_sha256(), key_bytes, static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &n)) {
        return {};
    }
    return Hex(mac, n);
}

std::string SdkRequestSignature(std::string_view secret, std::string_view date_time, std::string_view body) {
    std::string body_hash = Sha256Hex(body);
    if (body_hash.empty()) return {};
    std::string signed_text(date_time);
    signed_text += '#';
    signed_text += body_hash;
    return HmacSha256Hex(secret, signed_text);
}

bool SignatureEquals(std::string_view expected, std::string_view received) {
    // An expected value that could not be computed matches nothing, not even an empty header.
    return !expected.empty() && expected.size() == received.size() &&
           CRYPTO_memcmp(expected.data(), received.data(), expected.size()) == 0;
}

}  // namespace devservice
