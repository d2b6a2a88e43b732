#include "os/installer_signature.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace os {

namespace {

// A signature larger than this is no signature of an accepted key (RSA-16384 gives 2048).
constexpr std::size_t kMaxSignatureBytes = 8192;
// Base64 of the largest key worth reading (RSA-16384 is about 2.1 kB of DER).
constexpr std::size_t kMaxKeyText = 4096;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Strict Base64 (blanks and line breaks between the characters are allowed, as a pasted
// key may carry them); nothing on any other character or a bad length.
std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text) {
    std::string clean;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        clean.push_back(c);
    }
    if (clean.empty() || clean.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && clean[clean.size() - 1 - padding] == '=') ++padding;
    for (std::size_t i = 0; i + padding < clean.size(); ++i) {
        if (!IsBase64Char(clean[i])) return std::nullopt;
    }
    std::vector<unsigned char> out(clean.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0 || static_cast<std::size_t>(n) < padding) return std::nullopt;
    out.resize(static_cast<std::size_t>(n) - padding);  // EVP_DecodeBlock counts the padding as zero bytes
    return out;
}

bool IsAcceptedKind(EVP_PKEY* key) {
    if (EVP_PKEY_is_a(key, "RSA")) return EVP_PKEY_get_bits(key) >= 2048;
    if (EVP_PKEY_is_a(key, "EC")) {
        std::array<char, 64> group{};
        std::size_t length = 0;
        if (EVP_PKEY_get_utf8_string_param(key, "group", group.data(), group.size(), &length) != 1) return false;
        const std::string name(group.data(), length);
        return name == "prime256v1" || name == "P-256";
    }
    return false;
}

Pkey ParseKey(std::string_view base64) {
    if (base64.size() > kMaxKeyText) return nullptr;
    const auto der = DecodeBase64(base64);
    if (!der) return nullptr;
    const unsigned char* p = der->data();
    Pkey key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size())));
    // Trailing bytes after the key mean the text is something else.
    if (!key || p != der->data() + der->size() || !IsAcceptedKind(key.get())) return nullptr;
    return key;
}

std::optional<std::vector<unsigned char>> ReadSignature(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::vector<unsigned char> bytes(kMaxSignatureBytes + 1);
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get()) || n == 0 || n > kMaxSignatureBytes) return std::nullopt;
    bytes.resize(n);
    return bytes;
}

}  // namespace

SignatureCheck VerifyDetachedSignature(const std::filesystem::path& file, const std::filesystem::path& signature,
                                       std::string_view publicKeyBase64) {
    if (publicKeyBase64.find_first_not_of(" \t\r\n") == std::string_view::npos) return SignatureCheck::kNoKey;
    Pkey key = ParseKey(publicKeyBase64);
    if (!key) return SignatureCheck::kUnusableKey;
    const auto sig = ReadSignature(signature);
    if (!sig) return SignatureCheck::kUnreadable;
    std::unique_ptr<std::FILE, FileClose> in(std::fopen(file.c_str(), "rb"));
    if (!in) return SignatureCheck::kUnreadable;

    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        return SignatureCheck::kUnusableKey;
    }
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
        if (n > 0 && EVP_DigestVerifyUpdate(ctx.get(), buffer.data(), n) != 1) return SignatureCheck::kMismatch;
        if (n < buffer.size()) break;
    }
    if (std::ferror(in.get())) return SignatureCheck::kUnreadable;
    return EVP_DigestVerifyFinal(ctx.get(), sig->data(), sig->size()) == 1 ? SignatureCheck::kVerified
                                                                           : SignatureCheck::kMismatch;
}

const char* SignatureCheckText(SignatureCheck check) {
    switch (check) {
        case SignatureCheck::kVerified:
            return "verified";
        case SignatureCheck::kNoKey:
            return "no key";
        case SignatureCheck::kUnusableKey:
            return "unusable key";
        case SignatureCheck::kUnreadable:
            return "unreadable";
        case SignatureCheck::kMismatch:
            return "mismatch";
    }
    return "unknown";
}

}  // namespace os
