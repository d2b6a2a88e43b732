// libFuzzer entry for the per-user settings reader: the settings file's bytes come from
// the input, and the whole settings record and the protected token are read from it.
#include <cstddef>
#include <cstdint>

#include "core/store/storage_manager.h"
#include "core/store/user_settings.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = WriteInputFile("user_13800138000.xml", data, size);
    if (file.empty()) return 0;
    StorageManager store;
    store.SetFilePath(file);
    const StorageManager::Snapshot snapshot = store.Read();
    UserSettings settings;
    settings.LoadFrom(snapshot);
    snapshot.GetString("token", "");
    snapshot.GetDouble("pad_percent_size", 0.0);
    return 0;
}
