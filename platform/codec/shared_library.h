#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>

// The file name of a library's given major version, e.g.
// CODEC_SONAME("libavcodec", LIBAVCODEC_VERSION_MAJOR) for the version the program was built against.
#define CODEC_SONAME_TEXT2(x) #x
#define CODEC_SONAME_TEXT(x) CODEC_SONAME_TEXT2(x)
#define CODEC_SONAME(name, major) name ".so." CODEC_SONAME_TEXT(major)

namespace codec_interface {

// Opens a library by its soname, its symbols resolved now and kept out of the process's
// global lookup (they are for calls through a table only); null, with the reason and
// `consequence` logged, when it cannot be opened.
void* OpenSharedLibrary(const char* soname, const char* consequence);

// Looks a table's functions up in one opened library. The first one missing is logged and
// ends the lookups: a table with a gap is never used.
class SymbolLookup {
public:
    SymbolLookup(void* handle, const char* soname, const char* consequence)
        : handle_(handle), soname_(soname), consequence_(consequence) {}

    template <class F>
    void operator()(const char* name, F& function) {
        if (!complete_) return;
        function = reinterpret_cast<F>(Find(name));
        complete_ = function != nullptr;
    }
    bool complete() const { return complete_; }

private:
    void* Find(const char* name) const;

    void* handle_;
    const char* soname_;
    const char* consequence_;
    bool complete_ = true;
};

// A library that is not linked but loaded the first time it is needed, for the libraries
// whose loading (with the many they need) would otherwise cost every start of the program.
// `Table` holds its functions; `resolve` names each of them to the lookup. Meant as a
// namespace-scope constinit object of the file that owns the table: it is never destroyed
// (its destructor is trivial), so codecs may still close during exit.
template <class Table>
class SharedLibrary {
public:
    using Resolve = void (*)(SymbolLookup& lookup, Table& table);

    // `soname` and `consequence` (what cannot be done without it, for the log) are kept.
    constexpr SharedLibrary(const char* soname, const char* consequence, Resolve resolve)
        : soname_(soname), consequence_(consequence), resolve_(resolve) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The table with every function found, loaded at the first call (any thread, once a
    // process); null, with the reason logged that once, when the library or one of its
    // functions is missing.
    const Table* Get() {
        static_assert(std::is_trivially_destructible_v<SharedLibrary>, "used during exit");
        std::call_once(once_, [this] {
            void* handle = OpenSharedLibrary(soname_, consequence_);
            if (handle == nullptr) return;
            SymbolLookup lookup(handle, soname_, consequence_);
            resolve_(lookup, table_);
            // Kept loaded either way: a half-resolved library is not used, and unloading
            // FFmpeg's libraries is not something they are made for.
            loaded_ = lookup.complete();
        });
        return loaded_ ? &table_ : nullptr;
    }
    // Whether an earlier Get loaded it (for tests and diagnostics).
    bool IsLoaded() const { return loaded_; }

private:
    const char* soname_;
    const char* consequence_;
    Resolve resolve_;
    std::once_flag once_;
    std::atomic<bool> loaded_{false};
    Table table_{};
};

}  // namespace codec_interface
