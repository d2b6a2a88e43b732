#pragma once

#include <cstdint>  // UINT64_C and the like, which FFmpeg's headers need in C++

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace codec_interface {

// libavfilter, loaded when the camera encoder is first made: it pulls in well over a hundred
// shared objects that nothing else of the program needs, and loading them at start-up
// would cost every start the time of that loading.
struct FilterLibrary {
    decltype(&avfilter_graph_alloc) graph_alloc = nullptr;
    decltype(&avfilter_graph_free) graph_free = nullptr;
    decltype(&avfilter_get_by_name) get_by_name = nullptr;
    decltype(&avfilter_graph_create_filter) graph_create_filter = nullptr;
    decltype(&avfilter_inout_alloc) inout_alloc = nullptr;
    decltype(&avfilter_inout_free) inout_free = nullptr;
    decltype(&avfilter_graph_parse_ptr) graph_parse_ptr = nullptr;
    decltype(&avfilter_graph_config) graph_config = nullptr;
    decltype(&av_buffersrc_add_frame_flags) buffersrc_add_frame_flags = nullptr;
    decltype(&av_buffersink_get_frame) buffersink_get_frame = nullptr;

    // The library with every function found, loaded on the first call (any thread); null,
    // with the reason logged once, when it cannot be loaded. It stays loaded.
    static const FilterLibrary* Get();
    // Whether an earlier Get loaded it (for tests and diagnostics).
    static bool IsLoaded();
};

}  // namespace codec_interface
