#include "core/util/digest.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <memory>

namespace {

using MdContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string ToHex(const unsigned char* bytes, unsigned size, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (unsigned i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

// Feeds every block that read() yields into the digest; read returns the bytes it
// produced, 0 at the end, or -1 on an error. Empty text on any failure.
template <typename Reader>
std::string HexDigest(const EVP_MD* md, bool upper, Reader&& read) {
    MdContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return {};
    for (;;) {
        const unsigned char* data = nullptr;
        const long n = read(data);
        if (n < 0) return {};
        if (n == 0) break;
        if (EVP_DigestUpdate(ctx.get(), data, static_cast<size_t>(n)) != 1) return {};
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1) return {};
    return ToHex(digest.data(), size, upper);
}

std::string HexDigestOf(const EVP_MD* md, bool upper, std::string_view text) {
    bool done = false;
    return HexDigest(md, upper, [&](const unsigned char*& data) -> long {
        if (done || text.empty()) return 0;
        done = true;
        data = reinterpret_cast<const unsigned char*>(text.data());
        return static_cast<long>(text.size());
    });
}

}  // namespace

std::string Sha1Hex(std::string_view text) { return HexDigestOf(EVP_sha1(), true, text); }

std::string GetStringMd5(std::string_view text) { return HexDigestOf(EVP_md5(), false, text); }

std::string GetFileMd5(const std::filesystem::path& path) {
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return {};
    std::array<unsigned char, 64 * 1024> buffer{};
    return HexDigest(EVP_md5(), false, [&](const unsigned char*& data) -> long {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (n == 0 && std::ferror(file.get())) return -1;
        data = buffer.data();
        return static_cast<long>(n);
    });
}
