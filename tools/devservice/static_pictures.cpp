#include "devservice/static_pictures.h"

#include <algorithm>
#include <array>
#include <vector>

namespace devservice {

namespace {

constexpr const char* kPrefix = "/static/";
constexpr const char* kSuffix = ".png";

std::optional<std::string> NameOf(const std::string& path) {
    const std::string prefix = kPrefix, suffix = kSuffix;
    if (path.size() <= prefix.size() + suffix.size()) return std::nullopt;
    if (path.compare(0, prefix.size(), prefix) != 0 || !path.ends_with(suffix)) return std::nullopt;
    std::string name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    if (name.size() > 64) return std::nullopt;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return std::nullopt;
    }
    return name;
}

uint32_t Crc32(const std::string& bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutBig32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void Chunk(std::string& png, const char* type, const std::string& data) {
    PutBig32(png, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    PutBig32(png, Crc32(body));
}

}  // namespace

bool IsStaticPicturePath(const std::string& path) { return NameOf(path).has_value(); }

uint32_t StaticPictureColor(const std::string& name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return 0xFF000000u | (h & 0x00FFFFFFu);
}

std::optional<std::string> StaticPicture(const std::string& path) {
    auto name = NameOf(path);
    if (!name) return std::nullopt;
    if (name->rfind("activity_", 0) == 0) {
        // An activity pop-up's picture is laid out at its own size: one the size of a poster,
        // its lower third a band of a second colour.
        constexpr int kWidth = 480, kHeight = 300;
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, StaticPictureColor(*name));
        std::fill(pixels.begin() + kWidth * (kHeight * 2 / 3), pixels.end(), 0xFFFF5A36u);
        return MakePng(kWidth, kHeight, pixels);
    }
    return MakeSolidPng(8, 8, StaticPictureColor(*name));
}

std::string MakeSolidPng(int width, int height, uint32_t argb) {
    return MakePng(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, argb));
}

std::string MakePng(int width, int height, const std::vector<uint32_t>& pixels) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            const uint32_t argb = pixels[static_cast<size_t>(y) * width + x];
            raw.push_back(static_cast<char>((argb >> 16) & 0xFF));
            raw.push_back(static_cast<char>((argb >> 8) & 0xFF));
            raw.push_back(static_cast<char>(argb & 0xFF));
            raw.push_back(static_cast<char>((argb >> 24) & 0xFF));
        }
    }
    // zlib stream of stored deflate blocks.
    std::string z = {'\x78', '\x01'};
    size_t pos = 0;
    do {
        const size_t len = std::min<size_t>(raw.size() - pos, 65535);
        const bool last = pos + len == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<char>(len & 0xFF));
        z.push_back(static_cast<char>((len >> 8) & 0xFF));
        z.push_back(static_cast<char>(~len & 0xFF));
        z.push_back(static_cast<char>((~len >> 8) & 0xFF));
        z.append(raw, pos, len);
        pos += len;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(z, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    PutBig32(ihdr, static_cast<uint32_t>(width));
    PutBig32(ihdr, static_cast<uint32_t>(height));
    ihdr += std::string{'\x08', '\x06', '\x00', '\x00', '\x00'};  // 8 bits, RGBA
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");
    return png;
}

}  // namespace devservice
