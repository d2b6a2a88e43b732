#include "core/util/qr_bmp.h"

#include <qrencode.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kPixelsPerModule = 8;
constexpr size_t kHeaderSize = 14 + 40;

struct QrDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

void PutLe16(std::vector<unsigned char>& out, size_t at, std::uint16_t v) {
    out[at] = static_cast<unsigned char>(v);
    out[at + 1] = static_cast<unsigned char>(v >> 8);
}

void PutLe32(std::vector<unsigned char>& out, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The whole file in memory: 54 bytes of headers, then bottom-up rows of B, G, R.
bool BuildBmp(const QRcode& code, std::vector<unsigned char>& file) {
    const int modules = code.width;
    const size_t side = static_cast<size_t>(modules) * kPixelsPerModule;
    const size_t rowSize = (side * 3 + 3) & ~size_t{3};  // BMP rows are padded to 4 bytes
    const size_t pixelBytes = rowSize * side;
    if (kHeaderSize + pixelBytes > UINT32_MAX) return false;

    file.assign(kHeaderSize + pixelBytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(file, 2, static_cast<std::uint32_t>(file.size()));
    PutLe32(file, 10, kHeaderSize);
    PutLe32(file, 14, 40);
    PutLe32(file, 18, static_cast<std::uint32_t>(side));
    PutLe32(file, 22, static_cast<std::uint32_t>(side));  // positive: bottom row first
    PutLe16(file, 26, 1);
    PutLe16(file, 28, 24);

    for (size_t y = 0; y < side; ++y) {
        unsigned char* row = file.data() + kHeaderSize + (side - 1 - y) * rowSize;
        const unsigned char* modulesRow = code.data + (y / kPixelsPerModule) * static_cast<size_t>(modules);
        for (size_t x = 0; x < side; ++x) {
            const bool dark = modulesRow[x / kPixelsPerModule] & 1;
            const unsigned char value = dark ? 0 : 255;
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = value;
        }
    }
    return true;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    std::error_code ec;
    std::filesystem::remove(path, ec);  // a half-written picture is worse than none
    return false;
}

}  // namespace

bool WriteQrCodeBmp(std::string_view text, const std::filesystem::path& path) {
    // The encoder takes a zero-terminated string; a text with a zero byte in it could not
    // be encoded as given.
    if (text.find('\0') != std::string_view::npos) return false;
    const std::string terminated(text);
    std::unique_ptr<QRcode, QrDeleter> code(QRcode_encodeString(terminated.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1));
    if (!code) return false;
    std::vector<unsigned char> bytes;
    try {
        if (!BuildBmp(*code, bytes)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return WriteFile(path, bytes);
}
