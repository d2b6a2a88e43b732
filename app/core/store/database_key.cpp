#include "core/store/database_key.h"

#include <openssl/rand.h>

#include <cstdio>
#include <optional>
#include <system_error>

#include "core/util/core_log.h"
#include "os/data_protection.h"
#include "os/file_io.h"

namespace fs = std::filesystem;

namespace {

std::string RandomHexKey() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    std::string hex;
    char pair[3];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    return hex;
}

// Moves a file aside when there is one, saying why; false only when one is there and stays.
bool MoveAsideIfPresent(const fs::path& file, const char* why) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (status.type() == fs::file_type::not_found) return true;
    if (ec) return false;
    auto aside = os::MoveAside(file);
    if (!aside) {
        CoreLog(kCoreLogError, "%s (%s) cannot be moved aside; no new database key is made", file.c_str(), why);
        return false;
    }
    CoreLog(kCoreLogWarning, "%s (%s) is kept as %s", file.c_str(), why, aside->c_str());
    return true;
}

}  // namespace

bool IsDatabaseKey(std::string_view key) {
    if (key.size() != 32) return false;
    for (char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string LoadOrCreateDatabaseKey(const fs::path& database, std::string_view configuredKey) {
    if (IsDatabaseKey(configuredKey)) return std::string(configuredKey);
    if (database.empty()) return {};
    const fs::path file = database.parent_path() / "app.key";
    if (!os::CreatePrivateFolder(file.parent_path())) {
        CoreLog(kCoreLogError, "the folder of the database key %s cannot be made", file.c_str());
        return {};
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string stored;
        const os::ReadStatus status = os::ReadWholeFile(file, &stored);
        if (status == os::ReadStatus::kFailed) {
            CoreLog(kCoreLogError, "the database key %s cannot be read", file.c_str());
            return {};
        }
        if (status == os::ReadStatus::kOk) {
            std::string key;
            if (os::UnprotectText(stored, &key) != os::UnprotectResult::kFailed && IsDatabaseKey(key)) return key;
            if (!MoveAsideIfPresent(file, "holds no usable key")) return {};
        }
        // Whatever was made under the old key must not be taken for a database of the new one.
        if (!MoveAsideIfPresent(database, "made under a key that is lost")) return {};
        std::string key = RandomHexKey();
        auto protectedKey = key.empty() ? std::nullopt : os::ProtectText(key);
        if (!protectedKey) {
            CoreLog(kCoreLogError, "no database key can be made");
            return {};
        }
        if (os::CreateFileExclusively(file, *protectedKey, 0600)) return key;
        // Another copy created it first: read theirs.
    }
    CoreLog(kCoreLogError, "the database key %s cannot be written", file.c_str());
    return {};
}
