#include "ui/resource/resource_store.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/text_convert.h"

namespace ui {

namespace {

std::string LowerAscii(std::string s) {
    for (auto& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// An archive held in memory, read through minizip's I/O hooks.
struct MemoryStream {
    const std::string* bytes = nullptr;
    uint64_t pos = 0;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int) {
    auto* stream = static_cast<MemoryStream*>(opaque);
    stream->pos = 0;
    return stream;
}

uLong ZCALLBACK MemRead(voidpf, voidpf s, void* buf, uLong size) {
    auto* stream = static_cast<MemoryStream*>(s);
    uint64_t left = stream->bytes->size() > stream->pos ? stream->bytes->size() - stream->pos : 0;
    uLong n = static_cast<uLong>(std::min<uint64_t>(left, size));
    if (n) std::memcpy(buf, stream->bytes->data() + stream->pos, n);
    stream->pos += n;
    return n;
}

uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf s) { return static_cast<MemoryStream*>(s)->pos; }

long ZCALLBACK MemSeek(voidpf, voidpf s, ZPOS64_T offset, int origin) {
    auto* stream = static_cast<MemoryStream*>(s);
    uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = stream->pos; break;
        case ZLIB_FILEFUNC_SEEK_END: base = stream->bytes->size(); break;
        default: return -1;
    }
    uint64_t target = base + offset;
    if (target > stream->bytes->size()) return -1;
    stream->pos = target;
    return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf) { return 0; }
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

}  // namespace

struct ResourceStore::Zip {
    unzFile handle = nullptr;
    std::string memory;  // the archive's bytes when opened from memory
    MemoryStream stream;
    std::map<std::string, unz64_file_pos> entries;  // lower-case path -> entry

    ~Zip() {
        if (handle) unzClose(handle);
    }
};

ResourceStore::~ResourceStore() = default;

std::optional<std::string> ResourceStore::NormalisePath(const std::wstring& path) {
    std::string utf8 = WideToUtf8(path);
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= utf8.size()) {
        size_t slash = utf8.find('/', start);
        std::string part = utf8.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

std::unique_ptr<ResourceStore> ResourceStore::OpenFolder(const std::filesystem::path& root) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) return nullptr;
    std::unique_ptr<ResourceStore> store(new ResourceStore);
    store->folder_ = root;
    return store;
}

std::unique_ptr<ResourceStore> ResourceStore::OpenZipFile(const std::filesystem::path& zip) {
    std::ifstream in(zip, std::ios::binary);
    if (!in) return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;
    return OpenZipMemory(std::move(bytes));
}

std::unique_ptr<ResourceStore> ResourceStore::OpenZipMemory(std::string bytes) {
    std::unique_ptr<ResourceStore> store(new ResourceStore);
    store->zip_ = std::make_unique<Zip>();
    Zip& z = *store->zip_;
    z.memory = std::move(bytes);
    z.stream.bytes = &z.memory;
    zlib_filefunc64_def funcs{};
    funcs.zopen64_file = MemOpen;
    funcs.zread_file = MemRead;
    funcs.zwrite_file = MemWrite;
    funcs.ztell64_file = MemTell;
    funcs.zseek64_file = MemSeek;
    funcs.zclose_file = MemClose;
    funcs.zerror_file = MemError;
    funcs.opaque = &z.stream;
    z.handle = unzOpen2_64("memory", &funcs);
    if (!z.handle || !store->IndexArchive()) return nullptr;
    return store;
}

bool ResourceStore::IndexArchive() {
    int rc = unzGoToFirstFile(zip_->handle);
    while (rc == UNZ_OK) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip_->handle, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) return false;
        unz64_file_pos pos;
        if (unzGetFilePos64(zip_->handle, &pos) != UNZ_OK) return false;
        std::string entry(name);
        if (!entry.empty() && entry.back() != '/') {
            auto normal = NormalisePath(Utf8ToWide(entry));
            if (normal) zip_->entries.emplace(LowerAscii(*normal), pos);
        }
        rc = unzGoToNextFile(zip_->handle);
    }
    return rc == UNZ_END_OF_LIST_OF_FILE;
}

bool ResourceStore::Exists(const std::wstring& path) const {
    auto normal = NormalisePath(path);
    if (!normal || normal->empty()) return false;
    if (zip_) {
        std::lock_guard lock(mutex_);
        return zip_->entries.count(LowerAscii(*normal)) != 0;
    }
    std::error_code ec;
    return std::filesystem::is_regular_file(folder_ / std::filesystem::path(*normal), ec);
}

std::optional<std::string> ResourceStore::ReadFile(const std::wstring& path) const {
    auto normal = NormalisePath(path);
    if (!normal || normal->empty()) return std::nullopt;
    if (!zip_) {
        std::ifstream in(folder_ / std::filesystem::path(*normal), std::ios::binary);
        if (!in) return std::nullopt;
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
        return data;
    }
    std::lock_guard lock(mutex_);
    auto it = zip_->entries.find(LowerAscii(*normal));
    if (it == zip_->entries.end()) return std::nullopt;
    unz64_file_pos pos = it->second;
    if (unzGoToFilePos64(zip_->handle, &pos) != UNZ_OK) return std::nullopt;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip_->handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
    if (info.flag & 1) return std::nullopt;  // encrypted
    if (unzOpenCurrentFile(zip_->handle) != UNZ_OK) return std::nullopt;
    std::string data;
    // The declared size is only a hint: a corrupt header must not make us allocate blindly.
    data.reserve(static_cast<size_t>(std::min<ZPOS64_T>(info.uncompressed_size, 64u << 20)));
    char buf[16384];
    int n;
    while ((n = unzReadCurrentFile(zip_->handle, buf, sizeof(buf))) > 0) data.append(buf, static_cast<size_t>(n));
    // Closing checks the CRC once the whole entry was read.
    int close_rc = unzCloseCurrentFile(zip_->handle);
    if (n < 0 || close_rc != UNZ_OK) return std::nullopt;
    return data;
}

}  // namespace ui
