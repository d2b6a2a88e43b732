// libFuzzer entry for the config.ini reader: the file's bytes come from the input, and
// the keys the client reads at start-up are looked up in it.
#include <cstddef>
#include <cstdint>

#include "input_file.h"
#include "os/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = WriteInputFile("config.ini", data, size);
    if (file.empty()) return 0;
    for (const char* key : {"CHANNEL", "SERVER_URL", "WEB_URL", "DB_KEY", "CA_FILE"}) {
        os::ReadProfileValue(file, "CONFIG", key);
    }
    os::GetProfileInt(file, "CONFIG", "DisableTransparent", 0);
    os::GetProfileString(file, "KEYCROSS", "X", "");
    return 0;
}
