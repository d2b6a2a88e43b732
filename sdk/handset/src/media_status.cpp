#include "media_status.h"

#include <map>

#include "handset/handset.h"

namespace handset {

namespace {

std::map<int, const char*>& Table() {
    static auto* table = new std::map<int, const char*>;
    return *table;
}

}  // namespace

void BuildMediaStatusTable() {
    auto& table = Table();
    if (!table.empty()) return;
    table = {
        {0, "success"},
        {QV_VIDEO_DECODE_INIT_FAILED, "Video decode init failed"},
        {QV_VIDEO_FORMAT_NOT_SUPPORTED, "Video format do not support"},
        {QV_VIDEO_PLAY_START_FAILED, "Start Video play failed"},
        {QV_AUDIO_FORMAT_NOT_SUPPORTED, "Audio format do not support"},
        {QV_AUDIO_DECODE_INIT_FAILED, "Audio decode init failed"},
        {QV_AUDIO_PLAY_START_FAILED, "Start Audio Play failed"},
    };
}

const char* MediaStatusText(int code) {
    const auto& table = Table();
    auto it = table.find(code);
    return it == table.end() ? "" : it->second;
}

}  // namespace handset
