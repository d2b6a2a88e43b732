#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// For targets whose parser reads a file: the input written to one scratch file per
// process (named `name` in the temporary folder), replaced by each input. A plain write:
// a flushed atomic replacement per input would make the run crawl. Empty when it cannot
// be written.
inline std::filesystem::path WriteInputFile(const char* name, const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = [] {
        std::filesystem::path made =
            std::filesystem::temp_directory_path() / ("skylet-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    const std::filesystem::path file = folder / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return out ? file : std::filesystem::path();
}
