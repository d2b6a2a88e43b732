#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A key of the account database: 32 lower-case hexadecimal characters.
bool IsDatabaseKey(std::string_view key);

// The key to open the account database `database` with: `configuredKey` when it is a
// key, else the per-user key kept protected in "app.key" beside the database, made on
// first use (the file is the user's alone). A key file that holds no usable key
// (damaged, or protected for someone else) is moved aside. Before any new key is made, a
// database that exists under the old key is moved aside too, so that it can still be
// opened should the old key come back. Empty, with the reason logged, when no key can be
// had (the key file cannot be read, or nothing can be written).
std::string LoadOrCreateDatabaseKey(const std::filesystem::path& database, std::string_view configuredKey);
