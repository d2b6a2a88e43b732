#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devservice/phone_capture.h"
#include "devservice/sdk_service.h"

namespace devservice {

namespace phone {
struct PhoneDevice;
class CaptureDecoder;
}

// Codes of the emulated phone's refusals beyond the SDK service's own (sdk_code).
namespace phone_code {
// Sent as an error message (1099): the session must be refreshed, then the client reconnects.
constexpr int kSessionExpired = 60103013;
}  // namespace phone_code

// The picture the phone streams: H.264 (or H.265 when play asks for it) at this size and rate.
struct PhoneVideo {
    int width = 720;
    int height = 1280;
    int fps = 30;
    int bitrate = 2048;  // kbit/s
    int codec = 264;     // 264 H.264 through libx264, 265 H.265 through libx265
};

struct PhoneOptions {
    // Loopback only, like the rest of the stand-in.
    std::string bind_address = "127.0.0.1";
    int port = 0;  // 0 picks a free port
    // Both set: wss with this certificate; otherwise plain ws.
    std::filesystem::path cert_file;
    std::filesystem::path key_file;
    // What the auth message must carry besides a live session of the SDK service.
    int client_type = 3;
    int connect_type = 2;
    std::string hub_version = "devservice-hub-1";
    // Streamed when the play request asks for nothing usable.
    PhoneVideo default_video;
    // A connection that has not authenticated by then is closed.
    int auth_timeout_ms = 10000;
    // Largest message accepted from a client; a larger one closes the connection.
    size_t max_message_bytes = 4u << 20;
    // Drawn at the foot of every picture (e.g. the carrier line this phone serves).
    std::string screen_tag;
    // The frame number drawn over the top rows of every picture, for tests that tell which
    // packet a decoded picture came from; a person watching the phone has no use for it.
    bool frame_mark = true;
};

// What one emulated phone (one instance number) shows and holds, changed by its clients' input.
struct PhoneScreen {
    // The last touch: -1 until the first touch with a point.
    int touch_x = -1;
    int touch_y = -1;
    int touch_action = -1;
    // Where the marker is drawn: the last touch that had a point, a cancel's aside (a lift
    // sends -1, -1).
    int marker_x = -1;
    int marker_y = -1;
    std::string text;       // typed text (input strings, Enter and Backspace keys applied)
    std::string clipboard;  // set by the client's copy requests
    int last_key = -1;
    bool last_key_down = false;
    int rotation = 0;
    int input_mode = 0;
    bool audio_on = true;
    bool video_on = true;
    PhoneVideo video;  // what is streamed now
    std::string tag;   // PhoneOptions::screen_tag
    bool frame_mark = true;  // PhoneOptions::frame_mark
    std::string instance;  // the instance number the screen belongs to, drawn with a tint of its own
    std::map<int, std::array<float, 3>> sensors;  // by sensor type
    std::array<float, 8> location{};
};

// One message a client sent, decoded. session_id and time where the table has them; every
// other field in the table's field order, sorted by kind. For example in_touch_req: ints
// {action} and points; in_keyboard_req: ints {key, down}; in_sensor_req: ints {type}, floats
// {x, y, z}; set_video_param_req: ints {fps, bitrate, width, height}; play_control_req: ints
// {audio, video}; auth_req: strings {instanceNo, sdkVersion, extInfo}, ints {clientType,
// reserved, connectType}; raw messages (microphone, camera, keep-alive): bytes.
struct PhoneInput {
    int connection = 0;  // 1 for the first accepted connection, and so on
    std::string instance_no;  // empty before the connection authenticated
    uint32_t type = 0;
    std::string session_id;
    int64_t time = 0;
    std::vector<std::string> strings;
    std::vector<int64_t> ints;
    std::vector<float> floats;
    std::vector<std::pair<int, int>> points;
    std::string bytes;
};

// Broken messages the phone sends on demand; a sound client drops each and carries on.
enum class PhoneMalformed {
    kShortMessage,    // fewer bytes than a frame head
    kLengthMismatch,  // the head's length is not what follows it
    kBadTable,        // a play answer whose table offsets point outside the payload
    kUnknownType,     // a type that is not in the catalogue
    kShortVideo,      // a video frame shorter than its two 64-bit values
    kTextMessage,     // a (UTF-8) text websocket message instead of a binary one
};

// The emulated phone: the websocket endpoint named in the SDK service's phone-connect answer.
// It authenticates against the SDK service's sessions, answers play with the H.264 and Opus
// streams it sends, echoes delay probes, applies input to the instance's screen and records
// every message. The test API plays failures on demand. Thread-safe.
class PhoneServer {
public:
    PhoneServer(PhoneOptions options, const SdkService& sdk);
    ~PhoneServer();
    PhoneServer(const PhoneServer&) = delete;
    PhoneServer& operator=(const PhoneServer&) = delete;

    // Binds and starts serving on a thread of its own; false when the port cannot be bound or
    // the certificate cannot be loaded.
    bool Start();
    // Closes every connection and stops; Start may follow.
    void Stop();

    int port() const;
    bool tls() const { return !options_.cert_file.empty(); }
    PhoneEndpoint endpoint() const;
    // "ws://127.0.0.1:<port>" (wss://localhost:<port> with TLS).
    std::string url() const;

    // ---- state, for tests and tools ----
    std::optional<PhoneScreen> screen(const std::string& instance_no) const;
    std::vector<PhoneInput> inputs() const;
    // The count-th message of a type received (1-based), waiting up to timeout for it.
    std::optional<PhoneInput> WaitInput(uint32_t type, int count = 1,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(3)) const;
    int CountInputs(uint32_t type) const;
    void ClearInputs();
    int connections_accepted() const;
    int connections_open() const;

    // ---- failures on demand ----
    // The next `times` auth (or play) requests are answered with this code.
    void RefuseAuth(int code, std::string msg, int times = 1);
    void RefusePlay(int code, std::string msg, int times = 1);
    // Called on the server's thread as each video frame is handed to a connection's socket,
    // with the wall clock then (microseconds since 1970): where a client's share of the
    // delay begins, for latency benches. Set it before phones connect; null removes it.
    using VideoSentHook = std::function<void(const std::string& instance_no, int64_t sequence, int64_t sent_us)>;
    void SetVideoSentHook(VideoSentHook hook);
    // Per instance that was ever played: its connections playing now, and the wall-clock time
    // (ms since the epoch) its newest play request was answered with success; whether the
    // phones a client shows came back after an outage.
    struct Plays {
        int live = 0;
        int64_t newest_ms = 0;
    };
    std::map<std::string, Plays> plays() const;
    // Whether delay probes are echoed (the default).
    void SetEchoDelay(bool echo);
    // An error message (1099) to every authenticated connection.
    void SendError(int code, std::string msg);
    // An error message (1099) to the instance's authenticated connections.
    void SendError(const std::string& instance_no, int code, const std::string& msg);
    // Every connection cut without a close handshake.
    void DropConnections();
    // One broken message to every authenticated connection.
    void SendMalformed(PhoneMalformed kind);
    // The instance restarts: its connections are cut, and until `down` has passed a channel
    // authenticating for it waits up to a second for the phone and is then cut without an
    // answer, as a hub that lost its phone; with `wipe` (a factory reset) its screen starts
    // from nothing.
    void Restart(const std::string& instance_no, std::chrono::milliseconds down, bool wipe);
    // The phone's clipboard changed: out_copy to the instance's connections.
    void SendClipboard(const std::string& instance_no, const std::string& text);

    // ---- phone events on demand, to the instance's authenticated connections ----
    void SendOutScreen(const std::string& instance_no, int rotation, const PhoneVideo& video);
    void SendOutSensor(const std::string& instance_no, int type, bool on);
    void SendOutMic(const std::string& instance_no, bool on, int samples);
    void SendOutCamera(const std::string& instance_no, int type, bool on, int width, int height);
    void SendCursor(const std::string& instance_no, bool show);
    // A pass-through request of the phone's own; the client's msgtrans_res answer is
    // recorded like every other message it sends.
    void SendMsgTransReq(const std::string& instance_no, const std::string& service, const std::string& msg);

    // ---- media on demand (phone_media_demand.cpp) ----
    // The instance's picture changes size; the next video packet starts with the parameter
    // sets of the new size. False when the instance has no screen yet or the size is unusable.
    bool ChangeVideoSize(const std::string& instance_no, int width, int height);
    // The instance's stream that sends the next picture first sends `count` video frames
    // without a picture (the 16 bytes of the two values only, the second -1).
    bool SendEmptyVideoFrames(const std::string& instance_no, int count);
    // The phone turns itself, as when an app asks for another orientation: its screen takes
    // the rotation (0 to 3; 1 and 3 on its side, the picture drawn turned within the same
    // frame) and its clients get out_screen. False for another rotation or an instance
    // without a screen yet.
    bool TurnScreen(const std::string& instance_no, int rotation);

    // ---- the client's camera and microphone, as the phone decodes them (phone_capture.h) ----
    PhoneCapture capture(const std::string& instance_no) const;

private:
    // The instance's capture decoder, made at first use; it lives as long as the server.
    phone::CaptureDecoder& CaptureOf(const std::string& instance_no) const;

    // One frame to the instance's authenticated connections.
    void SendToInstance(const std::string& instance_no, uint32_t type, const std::string& payload);

    struct Impl;

    // Runs fn on the instance's device under the device's lock; false when it has none yet.
    bool WithDevice(const std::string& instance_no, const std::function<void(phone::PhoneDevice&)>& fn) const;

    const PhoneOptions options_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace devservice
