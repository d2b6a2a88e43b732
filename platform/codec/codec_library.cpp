#include "codec/codec_library.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>

#include "base/log.h"
#include "codec/log_tag.h"

namespace codec_interface {
namespace {

#define SKYLET_STRINGIFY2(x) #x
#define SKYLET_STRINGIFY(x) SKYLET_STRINGIFY2(x)
// The library of the major version the program was built against.
constexpr const char* kLibraryName = "libavcodec.so." SKYLET_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);

std::atomic<bool> g_loaded{false};

// Stand-ins for a library that cannot be loaded: each fails the way its caller handles.
CodecLibrary Unavailable() {
    CodecLibrary none;
    none.avcodec_find_decoder = [](AVCodecID) -> const AVCodec* { return nullptr; };
    none.avcodec_find_encoder_by_name = [](const char*) -> const AVCodec* { return nullptr; };
    none.avcodec_get_hw_config = [](const AVCodec*, int) -> const AVCodecHWConfig* { return nullptr; };
    none.avcodec_alloc_context3 = [](const AVCodec*) -> AVCodecContext* { return nullptr; };
    none.avcodec_free_context = [](AVCodecContext** context) {
        if (context != nullptr) *context = nullptr;
    };
    none.avcodec_open2 = [](AVCodecContext*, const AVCodec*, AVDictionary**) { return AVERROR(ENOSYS); };
    none.avcodec_send_packet = [](AVCodecContext*, const AVPacket*) { return AVERROR(ENOSYS); };
    none.avcodec_receive_frame = [](AVCodecContext*, AVFrame*) { return AVERROR(ENOSYS); };
    none.avcodec_send_frame = [](AVCodecContext*, const AVFrame*) { return AVERROR(ENOSYS); };
    none.avcodec_receive_packet = [](AVCodecContext*, AVPacket*) { return AVERROR(ENOSYS); };
    none.av_packet_alloc = []() -> AVPacket* { return nullptr; };
    none.av_packet_free = [](AVPacket** packet) {
        if (packet != nullptr) *packet = nullptr;
    };
    none.av_packet_unref = [](AVPacket*) {};
    none.av_new_packet = [](AVPacket*, int) { return AVERROR(ENOMEM); };
    return none;
}

template <class F>
bool Resolve(void* handle, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (function == nullptr)
        BASE_LOG(kLogTag, 60, "%s has no %s: nothing can be encoded or decoded", kLibraryName, name);
    return function != nullptr;
}

CodecLibrary Load() {
    // Its symbols are for this module's calls through the table only.
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        BASE_LOG(kLogTag, 60, "%s cannot be loaded (%s): nothing can be encoded or decoded", kLibraryName,
                 error ? error : "unknown error");
        return Unavailable();
    }
    CodecLibrary library;
    const bool found = Resolve(handle, "avcodec_find_decoder", library.avcodec_find_decoder) &&
                       Resolve(handle, "avcodec_find_encoder_by_name", library.avcodec_find_encoder_by_name) &&
                       Resolve(handle, "avcodec_get_hw_config", library.avcodec_get_hw_config) &&
                       Resolve(handle, "avcodec_alloc_context3", library.avcodec_alloc_context3) &&
                       Resolve(handle, "avcodec_free_context", library.avcodec_free_context) &&
                       Resolve(handle, "avcodec_open2", library.avcodec_open2) &&
                       Resolve(handle, "avcodec_send_packet", library.avcodec_send_packet) &&
                       Resolve(handle, "avcodec_receive_frame", library.avcodec_receive_frame) &&
                       Resolve(handle, "avcodec_send_frame", library.avcodec_send_frame) &&
                       Resolve(handle, "avcodec_receive_packet", library.avcodec_receive_packet) &&
                       Resolve(handle, "av_packet_alloc", library.av_packet_alloc) &&
                       Resolve(handle, "av_packet_free", library.av_packet_free) &&
                       Resolve(handle, "av_packet_unref", library.av_packet_unref) &&
                       Resolve(handle, "av_new_packet", library.av_new_packet);
    // Kept loaded either way: a half-resolved library is not used, and unloading FFmpeg's
    // libraries is not something they are made for.
    if (!found) return Unavailable();
    g_loaded = true;
    return library;
}

}  // namespace

const CodecLibrary& CodecLibrary::Get() {
    // Made once, thread-safe, and never destroyed: codecs may still close during exit.
    static const CodecLibrary* library = new CodecLibrary(Load());
    return *library;
}

bool CodecLibrary::IsLoaded() { return g_loaded; }

}  // namespace codec_interface
