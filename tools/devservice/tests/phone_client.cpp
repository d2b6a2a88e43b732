#include "phone_client.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "devservice/sdk_signature.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace devservice::phone_test {
namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Fmt(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string Base64(const std::string& text) {
    std::string out(4 * ((text.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

Json::Value Parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    std::istringstream in(text);
    if (!Json::parseFromStream(b, in, &v, &errors)) return {};
    return v;
}

void CopyText(char (&dst)[256], const std::string& src) {
    std::snprintf(dst, sizeof dst, "%s", src.c_str());
}

}  // namespace

// ---- Recorder ----

void Recorder::Add(std::string line) {
    {
        std::lock_guard l(mu_);
        lines_.push_back(std::move(line));
    }
    cv_.notify_all();
}

void Recorder::OnConnectStatus(int status, void*) { Add(Fmt("status %d", status)); }
void Recorder::OnPlayRes(int code, const char* msg, int vCodec, int bitrate, int fps, int width, int height,
                         int aCodec, int samplerate, int channel, void*) {
    Add(Fmt("play %d %s %d %d %d %d %d %d %d %d", code, msg, vCodec, bitrate, fps, width, height, aCodec, samplerate,
            channel));
}
void Recorder::OnMsgTransRes(int code, const char* service, const char* msg, void*) {
    Add(Fmt("msgtrans_res %d %s [%s]", code, service, msg));
}
void Recorder::OnOutCopy(const char* data, void*) { Add(Fmt("copy %s", data)); }
void Recorder::OnOutScreen(int rotation, int fps, int bitrate, int width, int height, void*) {
    Add(Fmt("screen %d %d %d %d %d", rotation, fps, bitrate, width, height));
}
void Recorder::OnAvPlayRes(int code, const char* msg, void*) { Add(Fmt("avplay %d %s", code, msg)); }
void Recorder::OnAvConfRes(int code, const char* msg, int fps, int bitrate, int width, int height, void*) {
    Add(Fmt("avconf %d %s %d %d %d %d", code, msg, fps, bitrate, width, height));
}
void Recorder::OnDelay(int delayMs, void*) { Add(Fmt("delay %d", delayMs)); }
void Recorder::OnError(int code, const char* msg, void*) { Add(Fmt("error %d %s", code, msg)); }
void Recorder::OnSetRotationRes(int code, void*) { Add(Fmt("rotation_res %d", code)); }

void Recorder::OnVideoData(int64_t first, int64_t second, const char* data, int length, void*) {
    {
        std::lock_guard l(mu_);
        video_.push_back({first, second, std::string(data, static_cast<size_t>(length))});
    }
    cv_.notify_all();
}

void Recorder::OnAudioData(const char* data, int length, void*) {
    {
        std::lock_guard l(mu_);
        audio_.emplace_back(data, static_cast<size_t>(length));
    }
    cv_.notify_all();
}

std::optional<std::string> Recorder::Wait(const std::string& prefix, int count, std::chrono::milliseconds timeout) {
    std::unique_lock l(mu_);
    std::optional<std::string> found;
    cv_.wait_for(l, timeout, [&] {
        int seen = 0;
        for (const auto& line : lines_) {
            if (line.rfind(prefix, 0) == 0 && ++seen == count) {
                found = line;
                return true;
            }
        }
        return false;
    });
    return found;
}

int Recorder::Count(const std::string& prefix) {
    std::lock_guard l(mu_);
    int n = 0;
    for (const auto& line : lines_) n += line.rfind(prefix, 0) == 0;
    return n;
}

std::vector<std::string> Recorder::lines() {
    std::lock_guard l(mu_);
    return lines_;
}

bool Recorder::WaitVideo(const std::function<bool(const std::vector<Video>&)>& pred,
                         std::chrono::milliseconds timeout) {
    std::unique_lock l(mu_);
    return cv_.wait_for(l, timeout, [&] { return pred(video_); });
}

std::vector<Recorder::Video> Recorder::video() {
    std::lock_guard l(mu_);
    return video_;
}

bool Recorder::WaitAudio(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock l(mu_);
    return cv_.wait_for(l, timeout, [&] { return audio_.size() >= count; });
}

std::vector<std::string> Recorder::audio() {
    std::lock_guard l(mu_);
    return audio_;
}

// ---- pictures ----

std::optional<std::pair<int, int>> DecodedPicture::Marker() const {
    long long sx = 0, sy = 0, n = 0;
    const int cw = width / 2, ch = height / 2;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            if (v[size_t(y) * cw + x] > 190) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n == 0) return std::nullopt;
    return std::make_pair(static_cast<int>(2 * sx / n), static_cast<int>(2 * sy / n));
}

int DecodedPicture::BrightPixels(int x0, int y0, int x1, int y1, int luma) const {
    int n = 0;
    for (int r = std::max(0, y0); r < std::min(height, y1); ++r)
        for (int c = std::max(0, x0); c < std::min(width, x1); ++c) n += y[size_t(r) * width + c] > luma;
    return n;
}

H264Decoder::H264Decoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    ctx_ = avcodec_alloc_context3(codec);
    ctx_->thread_count = 1;  // no frame threading: a picture comes out for every packet
    avcodec_open2(ctx_, codec, nullptr);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
}

H264Decoder::~H264Decoder() {
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

std::optional<DecodedPicture> H264Decoder::Decode(const std::string& data) {
    if (av_new_packet(packet_, static_cast<int>(data.size())) < 0) return std::nullopt;
    std::memcpy(packet_->data, data.data(), data.size());
    const int sent = avcodec_send_packet(ctx_, packet_);
    av_packet_unref(packet_);
    if (sent < 0 || avcodec_receive_frame(ctx_, frame_) < 0) return std::nullopt;
    DecodedPicture p;
    p.width = frame_->width;
    p.height = frame_->height;
    p.y.resize(size_t(p.width) * p.height);
    p.v.resize(size_t(p.width / 2) * (p.height / 2));
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&p.y[size_t(y) * p.width], frame_->data[0] + y * frame_->linesize[0], p.width);
    for (int y = 0; y < p.height / 2; ++y)
        std::memcpy(&p.v[size_t(y) * (p.width / 2)], frame_->data[2] + y * frame_->linesize[2], p.width / 2);
    av_frame_unref(frame_);
    return p;
}

std::optional<std::pair<int, int>> DecodeOpus(const std::string& data, int sample_rate, int channels) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_OPUS);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = sample_rate;
    av_channel_layout_default(&ctx->ch_layout, channels);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::optional<std::pair<int, int>> out;
    if (avcodec_open2(ctx, codec, nullptr) == 0 && av_new_packet(packet, static_cast<int>(data.size())) == 0) {
        std::memcpy(packet->data, data.data(), data.size());
        if (avcodec_send_packet(ctx, packet) == 0 && avcodec_receive_frame(ctx, frame) == 0)
            out = std::make_pair(frame->nb_samples, frame->ch_layout.nb_channels);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return out;
}

// ---- the fixture ----

void PhoneTest::SetUp() { StartService({}); }

void PhoneTest::StartService(PhoneOptions phone) {
    if (manager_) manager_->Stop();
    service_.reset();
    Options options;
    options.phone = std::move(phone);
    service_ = std::make_unique<Service>(std::move(options));
    ASSERT_TRUE(service_->Start());
    ASSERT_NE(service_->phone(), nullptr);
    account_ = service_->sdk().account_keys().at(0);
    const auto instances = service_->sdk().instances_of(account_.access_key);
    instance_ = instances.at(0);
    other_instance_ = instances.at(1);
    if (!manager_) manager_ = wirelane::IWSManagerInterface::Create();
    ASSERT_EQ(manager_->Start(10), 0);
}

void PhoneTest::TearDown() {
    if (manager_) manager_->Stop();
    service_.reset();
}

namespace {

Json::Value SignedCall(Service& service, const SdkService::KeyPair& key, const std::string& path,
                       const Json::Value& body, int64_t ts) {
    const std::string text = body.toStyledString();
    const std::string date_time = std::to_string(ts);
    httplib::Headers headers{{"Platform-Access-Key", key.access_key},
                             {"Platform-Request-DateTime", date_time},
                             {"Platform-Request-Signature", SdkRequestSignature(key.secret, date_time, text)}};
    httplib::Client client("127.0.0.1", service.port());
    auto res = client.Post(path.c_str(), headers, text, "application/json");
    if (!res || res->status != 200) return {};
    Json::Value root = Parse(res->body);
    if (root["code"].asInt() != 0) return {};
    return root["data"];
}

}  // namespace

Json::Value PhoneTest::PhoneConnect(const std::string& instance_no) {
    const int64_t ts = NowMs();
    Json::Value body(Json::objectValue);
    body["userId"] = "u-10001";
    body["instanceNo"] = instance_no;
    body["clientTicket"] = Base64("u-10001,3,1.7.0," + std::to_string(ts));
    return SignedCall(*service_, account_, "/sdk/instance/phone-connect", body, ts);
}

std::string PhoneTest::RefreshSession(const std::string& session_id) {
    Json::Value body(Json::objectValue);
    body["sessionId"] = session_id;
    return SignedCall(*service_, account_, "/sdk/instance/refresh-session", body, NowMs())["sessionId"].asString();
}

PhoneTest::Channel PhoneTest::Open(const Json::Value& connect, int width, int height, int fps,
                                   const std::function<void(wirelane::WSSessionInfo&)>& adjust, int format) {
    Channel c;
    c.recorder = std::make_shared<Recorder>();
    c.session_id = connect["sessionId"].asString();
    wirelane::WSSessionInfo session{};
    CopyText(session.sessionId, c.session_id);
    CopyText(session.instanceNo, connect["instanceNo"].asString());
    CopyText(session.sdkVersion, "1.7.0");
    session.clientType = 3;
    session.reserved = 5;
    session.connectType = 2;
    if (adjust) adjust(session);
    wirelane::WSVideoParam video{};
    video.format = format;
    video.width = static_cast<uint16_t>(width);
    video.height = static_cast<uint16_t>(height);
    video.fps = static_cast<uint16_t>(fps);
    video.bitrate = 512;
    wirelane::WSAudioParam audio{1, 48000, 2};
    wirelane::WSSystemParam system{1, 3000, 1000, 0};
    const std::string url = "ws://" + connect["streamInfo"]["webSocketDomain"].asString() + ":" +
                            std::to_string(connect["streamInfo"]["webSocketPort"].asInt());
    c.lane = manager_->AddWirelane("u-10001", url.c_str(), &session, &video, &audio, &system, c.recorder, nullptr);
    EXPECT_TRUE(c.lane);
    return c;
}

PhoneTest::Channel PhoneTest::OpenPlaying(int width, int height, int fps, int format) {
    const Json::Value connect = PhoneConnect(instance_);
    EXPECT_FALSE(connect.isNull());
    Channel c = Open(connect, width, height, fps, {}, format);
    EXPECT_TRUE(c.recorder->Wait("status 2")) << ::testing::PrintToString(c.recorder->lines());
    return c;
}

}  // namespace devservice::phone_test
