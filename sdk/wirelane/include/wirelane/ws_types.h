#pragma once

#include <cstdint>

namespace wirelane {

// Every message of the control channel. One frame per binary websocket message:
// a 32-bit big-endian type, a 32-bit big-endian payload length, then the payload.
enum class WSMessageType : uint32_t {
    auth_req = 1000,
    auth_res = 1001,
    play_req = 1002,
    play_res = 1003,
    offer_req = 1004,
    offer_res = 1005,
    answer_req = 1006,
    answer_res = 1007,
    candidate_req = 1008,
    candidate_res = 1009,
    error = 1099,
    app_res = 2001,
    set_video_param_req = 2002,
    avconf_res = 2003,
    play_control_req = 2004,
    avplay_res = 2005,
    msgtrans_req = 2007,
    msgtrans_res = 2008,
    delay_req = 2009,
    delay_report = 2010,
    set_rotation_req = 2012,
    set_rotation_res = 2013,
    input_mode_req = 2014,
    in_string_req = 3000,
    in_copy_req = 3002,
    in_keyboard_req = 3003,
    in_touch_req = 3007,
    in_sensor_req = 3008,
    in_location_req = 3009,
    in_mic_head_req = 3010,
    in_mic_data = 3011,
    in_camera_head_req = 3012,
    in_camera_data = 3013,
    dummy = 3999,
    out_screen = 4000,
    out_copy = 4001,
    out_cloud_notify = 4003,
    appevent = 4004,
    out_sensor = 4005,
    out_mic = 4006,
    out_camera = 4007,
    cursor = 4008,
    video_data = 4009,
    audio_data = 4010,
};

// Texts are NUL-terminated; a copied text keeps at most 255 characters.
struct WSSessionInfo {
    char sessionId[256];
    char instanceNo[256];
    char sdkVersion[256];
    int32_t clientType;
    int32_t reserved;
    char extInfo[256];
    int32_t connectType;
    int64_t time;  // ms since 1970; refreshed whenever the auth request is built
};

struct WSVideoParam {
    int32_t format;  // 264 H.264, 265 H.265
    uint16_t width;
    uint16_t height;
    uint16_t fps;
    int32_t bitrate;  // kbit/s
    char extra1[256];
    char extra2[256];
};

struct WSAudioParam {
    int32_t format;
    int32_t sampleRate;  // Hz
    uint16_t channels;
};

struct WSSystemParam {
    int32_t reconnect;  // non-zero: reconnect after a loss
    int32_t wsConnectTimeoutMs;
    int32_t reconnectIntervalMs;
    int32_t secure;  // the caller's choice of ws:// or wss://; not read here
};

}  // namespace wirelane
