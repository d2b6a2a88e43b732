#include "codec/codec_library.h"

#include <cerrno>

#include "codec/shared_library.h"

namespace codec_interface {
namespace {

// The library of the major version the program was built against.
constexpr const char* kLibraryName = CODEC_SONAME("libavcodec", LIBAVCODEC_VERSION_MAJOR);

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

void FindAll(SymbolLookup& find, CodecLibrary& library) {
    find("avcodec_find_decoder", library.avcodec_find_decoder);
    find("avcodec_find_encoder_by_name", library.avcodec_find_encoder_by_name);
    find("avcodec_get_hw_config", library.avcodec_get_hw_config);
    find("avcodec_alloc_context3", library.avcodec_alloc_context3);
    find("avcodec_free_context", library.avcodec_free_context);
    find("avcodec_open2", library.avcodec_open2);
    find("avcodec_send_packet", library.avcodec_send_packet);
    find("avcodec_receive_frame", library.avcodec_receive_frame);
    find("avcodec_send_frame", library.avcodec_send_frame);
    find("avcodec_receive_packet", library.avcodec_receive_packet);
    find("av_packet_alloc", library.av_packet_alloc);
    find("av_packet_free", library.av_packet_free);
    find("av_packet_unref", library.av_packet_unref);
    find("av_new_packet", library.av_new_packet);
}

constinit SharedLibrary<CodecLibrary> g_library(kLibraryName, "nothing can be encoded or decoded", FindAll);

}  // namespace

const CodecLibrary& CodecLibrary::Get() {
    // Settled once, thread-safe; the stand-ins are never destroyed: codecs may still close during exit.
    static const CodecLibrary* library = [] {
        const CodecLibrary* loaded = g_library.Get();
        return loaded != nullptr ? loaded : new CodecLibrary(Unavailable());
    }();
    return *library;
}

bool CodecLibrary::IsLoaded() { return g_library.IsLoaded(); }

}  // namespace codec_interface
