#pragma once

// Driving the emulated phone as the client does: phone-connect over signed HTTP, then the
// control channel through wirelane, with every callback recorded.

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devservice/service.h"
#include "wirelane/ws_manager.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace devservice::phone_test {

using namespace std::chrono_literals;

// Every callback as one line of text ("status 2", "error 60103013 ..."), plus the media.
class Recorder : public wirelane::IWirelaneNotic {
public:
    struct Video {
        int64_t first;
        int64_t second;
        std::string data;
    };

    void OnConnectStatus(int status, void* u) override;
    void OnPlayRes(int code, const char* msg, int vCodec, int bitrate, int fps, int width, int height, int aCodec,
                   int samplerate, int channel, void* u) override;
    void OnMsgTransRes(int code, const char* service, const char* msg, void* u) override;
    void OnOutCopy(const char* data, void* u) override;
    void OnOutScreen(int rotation, int fps, int bitrate, int width, int height, void* u) override;
    void OnAvPlayRes(int code, const char* msg, void* u) override;
    void OnAvConfRes(int code, const char* msg, int fps, int bitrate, int width, int height, void* u) override;
    void OnDelay(int delayMs, void* u) override;
    void OnError(int code, const char* msg, void* u) override;
    void OnVideoData(int64_t first, int64_t second, const char* data, int length, void* u) override;
    void OnAudioData(const char* data, int length, void* u) override;
    void OnSetRotationRes(int code, void* u) override;

    // The count-th line (1-based) that starts with prefix, waiting up to timeout.
    std::optional<std::string> Wait(const std::string& prefix, int count = 1,
                                    std::chrono::milliseconds timeout = 3s);
    int Count(const std::string& prefix);
    std::vector<std::string> lines();
    // Waits until pred holds over the received video frames.
    bool WaitVideo(const std::function<bool(const std::vector<Video>&)>& pred, std::chrono::milliseconds timeout = 3s);
    std::vector<Video> video();
    bool WaitAudio(size_t count, std::chrono::milliseconds timeout = 3s);
    std::vector<std::string> audio();

private:
    void Add(std::string line);

    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
    std::vector<Video> video_;
    std::vector<std::string> audio_;
};

// A decoded picture: luma and the red-difference plane, which only the touch marker lights.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y;
    std::vector<uint8_t> v;  // width/2 x height/2
    // The marker's centre in picture pixels; empty when no marker shows.
    std::optional<std::pair<int, int>> Marker() const;
    // Pixels of luma above `luma` inside the rectangle.
    int BrightPixels(int x0, int y0, int x1, int y1, int luma) const;
};

// H.264 through libavcodec, one access unit in, at most one picture out.
class H264Decoder {
public:
    H264Decoder();
    ~H264Decoder();
    std::optional<DecodedPicture> Decode(const std::string& packet);

private:
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
};

// Samples per channel in one Opus packet, and the channels; empty when it does not decode.
std::optional<std::pair<int, int>> DecodeOpus(const std::string& packet, int sample_rate, int channels);

// A service with the emulated phone, and a client of it.
class PhoneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void StartService(PhoneOptions phone);

    // Signed phone-connect; the answer's "data" (null on failure).
    Json::Value PhoneConnect(const std::string& instance_no);
    // Signed refresh-session; the new session id (empty on failure).
    std::string RefreshSession(const std::string& session_id);

    struct Channel {
        std::shared_ptr<Recorder> recorder;
        std::shared_ptr<wirelane::IWirelane> lane;
        std::string session_id;
    };
    // Opens a channel to the phone from a phone-connect answer; the records may be adjusted
    // before the connect by `adjust`.
    Channel Open(const Json::Value& connect, int width = 144, int height = 256, int fps = 30,
                 const std::function<void(wirelane::WSSessionInfo&)>& adjust = {}, int format = 264);
    // phone-connect for the first instance, then Open; expects the channel to play.
    Channel OpenPlaying(int width = 144, int height = 256, int fps = 30, int format = 264);

    PhoneServer& phone() { return *service_->phone(); }

    std::unique_ptr<Service> service_;
    std::shared_ptr<wirelane::IWSManagerInterface> manager_;
    SdkService::KeyPair account_;
    std::string instance_, other_instance_;
};

}  // namespace devservice::phone_test
