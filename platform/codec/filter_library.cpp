#include "codec/filter_library.h"

#include "codec/shared_library.h"

namespace codec_interface {
namespace {

void FindAll(SymbolLookup& find, FilterLibrary& library) {
    find("avfilter_graph_alloc", library.graph_alloc);
    find("avfilter_graph_free", library.graph_free);
    find("avfilter_get_by_name", library.get_by_name);
    find("avfilter_graph_create_filter", library.graph_create_filter);
    find("avfilter_inout_alloc", library.inout_alloc);
    find("avfilter_inout_free", library.inout_free);
    find("avfilter_graph_parse_ptr", library.graph_parse_ptr);
    find("avfilter_graph_config", library.graph_config);
    find("av_buffersrc_add_frame_flags", library.buffersrc_add_frame_flags);
    find("av_buffersink_get_frame", library.buffersink_get_frame);
}

constinit SharedLibrary<FilterLibrary> g_library(CODEC_SONAME("libavfilter", LIBAVFILTER_VERSION_MAJOR),
                                                 "the camera cannot be encoded", FindAll);

}  // namespace

const FilterLibrary* FilterLibrary::Get() { return g_library.Get(); }

bool FilterLibrary::IsLoaded() { return g_library.IsLoaded(); }

}  // namespace codec_interface
