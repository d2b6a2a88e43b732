#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ui {

// The skin's files: either an archive (zip, read from a file or from memory) or a
// folder on disk. Paths inside are '/'-separated, relative to the store's root; '\'
// and "." / ".." segments are normalised, and a path that climbs above the root is
// refused. Archive lookups ignore letter case, as the skins were written for a
// case-insensitive file system.
class ResourceStore {
public:
    ~ResourceStore();
    ResourceStore(const ResourceStore&) = delete;
    ResourceStore& operator=(const ResourceStore&) = delete;

    static std::unique_ptr<ResourceStore> OpenFolder(const std::filesystem::path& root);
    // Nothing when the archive cannot be opened or read. Encrypted entries are not
    // supported (the zip library is built without decryption): reading one fails.
    static std::unique_ptr<ResourceStore> OpenZipFile(const std::filesystem::path& zip);
    static std::unique_ptr<ResourceStore> OpenZipMemory(std::string bytes);

    bool IsArchive() const { return zip_ != nullptr; }
    bool Exists(const std::wstring& path) const;
    // The whole file, or nothing when it is missing or unreadable.
    std::optional<std::string> ReadFile(const std::wstring& path) const;

    // "a\\b/./c/../d" -> "a/b/d"; nothing for a path that leaves the root.
    static std::optional<std::string> NormalisePath(const std::wstring& path);

private:
    ResourceStore() = default;
    bool IndexArchive();

    struct Zip;
    std::filesystem::path folder_;
    std::unique_ptr<Zip> zip_;
    mutable std::mutex mutex_;
};

}  // namespace ui
