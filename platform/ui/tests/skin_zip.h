#pragma once

// Packs a folder into a zip archive with minizip, for tests and benchmarks that read
// the skin from an archive.
#include <minizip/zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ui_test {

inline bool ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& zip_path, const char* password = nullptr) {
    zipFile zf = zipOpen64(zip_path.string().c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    bool ok = true;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string name = std::filesystem::relative(entry.path(), folder).generic_string();
        std::ifstream in(entry.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        zip_fileinfo info{};
        if (zipOpenNewFileInZip3_64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0,
                                    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, password,
                                    // encryption needs the entry's CRC up front
                                    crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())),
                                    0) != ZIP_OK) {
            ok = false;
            break;
        }
        if (zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())) != ZIP_OK) ok = false;
        zipCloseFileInZip(zf);
        if (!ok) break;
    }
    zipClose(zf, nullptr);
    return ok;
}

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace ui_test
