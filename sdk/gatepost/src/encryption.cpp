#include "gatepost/encryption.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>
#include <memory>

#include "gp_log.h"

namespace gatepost {

namespace {

constexpr int kAesBlockBytes = 16;

std::string ToHex(const unsigned char* bytes, size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(count * 2, '\0');
    for (size_t i = 0; i < count; ++i) {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 0x0f];
    }
    return hex;
}

struct BioFree {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// A Base64 filter stacked on a memory buffer; the chain is read or written through the filter.
BioPtr Base64Chain(BIO* memory, bool newlines) {
    if (!memory) return nullptr;
    BIO* filter = BIO_new(BIO_f_base64());
    if (!filter) {
        BIO_free(memory);
        return nullptr;
    }
    if (!newlines) BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
    return BioPtr(BIO_push(filter, memory));
}

bool ValidInput(const void* data, int length) { return length >= 0 && (data || length == 0); }

// The shared body of both AES directions; the direction only changes which
// OpenSSL calls run and how much room the output needs.
int AesCbc(bool encrypt, const unsigned char* data, int length, const unsigned char* key,
           const unsigned char* iv, std::vector<unsigned char>& out) {
    if (!data || !key || !iv || length < 0 || length > INT_MAX - kAesBlockBytes) return -1;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        SKYSDK_LOG(kLogTag, kLogError, "EVP_CIPHER_CTX_new Failed");
        return -1;
    }
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1) {
        if (encrypt)
            SKYSDK_LOG(kLogTag, kLogError, "EVP_EncryptInit_ex Failed");
        else
            SKYSDK_LOG(kLogTag, kLogError, "EVP_DecryptInit_ex Failed");
        return -1;
    }
    // Decryption never yields more than its input; encryption adds up to one block.
    out.resize(static_cast<size_t>(length) + (encrypt ? kAesBlockBytes : 0));
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, data, length) != 1) {
        if (encrypt)
            SKYSDK_LOG(kLogTag, kLogError, "EVP_EncryptUpdate Failed");
        else
            SKYSDK_LOG(kLogTag, kLogError, "EVP_DecryptUpdate Failed");
        return -1;
    }
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1) {
        if (encrypt)
            SKYSDK_LOG(kLogTag, kLogError, "EVP_EncryptFinal_ex Failed");
        else
            SKYSDK_LOG(kLogTag, kLogError, "EVP_DecryptFinal_ex Failed");
        return -1;
    }
    out.resize(static_cast<size_t>(written) + static_cast<size_t>(tail));
    return 0;
}

}  // namespace

std::string IEncryption::Sha256(const std::string& data) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx) {
        SKYSDK_LOG(kLogTag, kLogError, "Failed to create EVP_MD_CTX");
        return {};
    }
    if (EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        SKYSDK_LOG(kLogTag, kLogError, "Failed to initialize EVP_MD_CTX");
        return {};
    }
    if (EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1) {
        SKYSDK_LOG(kLogTag, kLogError, "Failed to update EVP_MD_CTX");
        return {};
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) {
        SKYSDK_LOG(kLogTag, kLogError, "Failed to finalize EVP_MD_CTX");
        return {};
    }
    return ToHex(digest, size);
}

std::string IEncryption::HmacSha256(const std::string& key, const std::string& data) {
    if (key.size() > static_cast<size_t>(INT_MAX)) {
        SKYSDK_LOG(kLogTag, kLogError, "Failed to calculate HMAC");
        return {};
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // An empty key is a valid HMAC key; OpenSSL wants a non-null pointer for it.
    static const unsigned char kEmpty = 0;
    const void* key_bytes = key.empty() ? static_cast<const void*>(&kEmpty) : key.data();
    if (!HMAC(EVP_sha256(), key_bytes, static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &size)) {
        SKYSDK_LOG(kLogTag, kLogError, "Failed to calculate HMAC");
        return {};
    }
    return ToHex(mac, size);
}

std::string IEncryption::Base64Encode(const char* data, int length, bool newlines) {
    if (!ValidInput(data, length) || length == 0) return {};
    BioPtr chain = Base64Chain(BIO_new(BIO_s_mem()), newlines);
    if (!chain) return {};
    if (BIO_write(chain.get(), data, length) != length || BIO_flush(chain.get()) != 1) return {};
    BUF_MEM* buffer = nullptr;
    BIO_get_mem_ptr(BIO_next(chain.get()), &buffer);
    if (!buffer) return {};
    return std::string(buffer->data, buffer->length);
}

std::string IEncryption::Base64Decode(const char* data, int length, bool newlines) {
    if (!ValidInput(data, length) || length == 0) return {};
    BioPtr chain = Base64Chain(BIO_new_mem_buf(data, length), newlines);
    if (!chain) return {};
    std::string decoded;
    char chunk[512];
    for (;;) {
        int n = BIO_read(chain.get(), chunk, sizeof(chunk));
        if (n <= 0) break;
        decoded.append(chunk, static_cast<size_t>(n));
    }
    return decoded;
}

int IEncryption::Aes256Encrypt(const unsigned char* data, int length, const unsigned char* key,
                               const unsigned char* iv, std::vector<unsigned char>& out) {
    return AesCbc(true, data, length, key, iv, out);
}

int IEncryption::Aes256Decrypt(const unsigned char* data, int length, const unsigned char* key,
                               const unsigned char* iv, std::vector<unsigned char>& out) {
    return AesCbc(false, data, length, key, iv, out);
}

}  // namespace gatepost
