#include "codec/filter_library.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "base/log.h"
#include "codec/log_tag.h"

namespace codec_interface {
namespace {

#define SKYLET_STRINGIFY2(x) #x
#define SKYLET_STRINGIFY(x) SKYLET_STRINGIFY2(x)
// The library of the major version the program was built against.
constexpr const char* kLibraryName = "libavfilter.so." SKYLET_STRINGIFY(LIBAVFILTER_VERSION_MAJOR);

std::atomic<bool> g_loaded{false};

template <class F>
bool Resolve(void* handle, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (function == nullptr) BASE_LOG(kLogTag, 60, "%s has no %s: the camera cannot be encoded", kLibraryName, name);
    return function != nullptr;
}

FilterLibrary* Load() {
    // Its symbols are for this module's calls through the table only.
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        BASE_LOG(kLogTag, 60, "%s cannot be loaded (%s): the camera cannot be encoded", kLibraryName,
                 error ? error : "unknown error");
        return nullptr;
    }
    static FilterLibrary library;
    const bool found = Resolve(handle, "avfilter_graph_alloc", library.graph_alloc) &&
                       Resolve(handle, "avfilter_graph_free", library.graph_free) &&
                       Resolve(handle, "avfilter_get_by_name", library.get_by_name) &&
                       Resolve(handle, "avfilter_graph_create_filter", library.graph_create_filter) &&
                       Resolve(handle, "avfilter_inout_alloc", library.inout_alloc) &&
                       Resolve(handle, "avfilter_inout_free", library.inout_free) &&
                       Resolve(handle, "avfilter_graph_parse_ptr", library.graph_parse_ptr) &&
                       Resolve(handle, "avfilter_graph_config", library.graph_config) &&
                       Resolve(handle, "av_buffersrc_add_frame_flags", library.buffersrc_add_frame_flags) &&
                       Resolve(handle, "av_buffersink_get_frame", library.buffersink_get_frame);
    // Kept loaded either way: a half-resolved library is not used, and unloading FFmpeg's
    // libraries is not something they are made for.
    if (!found) return nullptr;
    g_loaded = true;
    return &library;
}

}  // namespace

const FilterLibrary* FilterLibrary::Get() {
    static std::once_flag once;
    static FilterLibrary* library = nullptr;
    std::call_once(once, [] { library = Load(); });
    return library;
}

bool FilterLibrary::IsLoaded() { return g_loaded; }

}  // namespace codec_interface
