#pragma once

#include <cstdint>  // UINT64_C and the like, which FFmpeg's headers need in C++

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace codec_interface {

// libavcodec, loaded when the first encoder or decoder is made: with the codecs it links it
// pulls in some seventy shared objects, whose loading would otherwise cost every start of
// the program tens of milliseconds before its first window, where no picture is decoded
// yet. The members are libavcodec's functions under their own names.
struct CodecLibrary {
    decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
    decltype(&::avcodec_find_encoder_by_name) avcodec_find_encoder_by_name = nullptr;
    decltype(&::avcodec_get_hw_config) avcodec_get_hw_config = nullptr;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
    decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
    decltype(&::avcodec_open2) avcodec_open2 = nullptr;
    decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
    decltype(&::avcodec_send_frame) avcodec_send_frame = nullptr;
    decltype(&::avcodec_receive_packet) avcodec_receive_packet = nullptr;
    decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
    decltype(&::av_packet_free) av_packet_free = nullptr;
    decltype(&::av_packet_unref) av_packet_unref = nullptr;
    decltype(&::av_new_packet) av_new_packet = nullptr;

    // Loads the library at the first call (any thread) and stays loaded. When it cannot be
    // loaded (the reason is logged once) every function fails as libavcodec's own do when
    // out of memory or without the codec: nothing is found, allocated or opened, so that no
    // encoder or decoder starts.
    static const CodecLibrary& Get();
    // Whether the library has been loaded (for tests and diagnostics).
    static bool IsLoaded();
};

// The functions of libavcodec, for this module's calls.
inline const CodecLibrary& Avc() { return CodecLibrary::Get(); }

}  // namespace codec_interface
