#include "devservice/phone_session.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <chrono>

#include "devservice/phone_protocol.h"

namespace devservice::phone {
namespace {

// Beyond this much unsent data the client is too slow: pictures are skipped, then sound.
constexpr size_t kCongestedBytes = 2u << 20;
constexpr size_t kDropMediaBytes = 8u << 20;
// How long the hub waits for a restarting phone before it drops a channel that asks for it.
// Clients reconnect at once after a drop, so this paces their attempts.
constexpr std::chrono::milliseconds kRestartHold{1000};

// Typed text the screen keeps (the newest part).
constexpr size_t kMaxText = 4096;

// The phone's input takes Linux input event codes (KEY_ENTER, KEY_BACKSPACE).
constexpr int kKeyEnter = 28;
constexpr int kKeyBackspace = 14;

// Touch actions are Android's motion actions; a cancel puts no finger anywhere.
constexpr int kTouchCancel = 3;

constexpr int kOpusRates[] = {8000, 12000, 16000, 24000, 48000};

bool InRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// Drops the last UTF-8 character.
void EraseLastChar(std::string& text) {
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xc0) != 0x80) break;
    }
}

// Keeps the newest kMaxText bytes, starting at a character boundary.
void TrimText(std::string& text) {
    if (text.size() <= kMaxText) return;
    size_t cut = text.size() - kMaxText;
    while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) ++cut;
    text.erase(0, cut);
}

// The stream a play request gets: what it asks for where that is usable, the default otherwise.
PhoneVideo NegotiateVideo(const PhoneInput& play, const PhoneVideo& fallback) {
    PhoneVideo v = fallback;
    v.codec = play.ints[0] == kCodecH265 ? kCodecH265 : kCodecH264;
    const int64_t bitrate = play.ints[1], fps = play.ints[2], width = play.ints[3], height = play.ints[4];
    if (InRange(width, 16, 4096) && InRange(height, 16, 4096)) {
        // 4:2:0 pictures need even sides.
        v.width = static_cast<int>(width) & ~1;
        v.height = static_cast<int>(height) & ~1;
    }
    if (InRange(fps, 1, 60)) v.fps = static_cast<int>(fps);
    if (InRange(bitrate, 1, 200000)) v.bitrate = static_cast<int>(bitrate);
    return v;
}

}  // namespace

Session::Session(ServerContext& server, int id, boost::asio::any_io_executor executor)
    : server_(server), id_(id), executor_(executor), auth_timer_(executor) {}

Session::~Session() { StopMedia(); }

void Session::SendFrame(uint32_t type, std::string_view payload) { Write(Frame(type, payload), true); }

void Session::OnOpen() {
    auth_timer_.expires_after(std::chrono::milliseconds(server_.options().auth_timeout_ms));
    auth_timer_.async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
        auto self = weak.lock();
        if (!ec && self && !self->authenticated() && !self->ended_) self->Close();
    });
}

void Session::Shutdown() {
    ended_ = true;
    auth_timer_.cancel();
    StopMedia();
}

void Session::StopMedia() {
    if (media_) media_->Stop();
    media_.reset();
}

void Session::OnMessage(std::string_view message, bool binary) {
    if (ended_ || !binary) return;  // text messages are not part of the protocol
    uint32_t type = 0;
    std::string_view payload;
    if (!ParseFrame(message, &type, &payload)) return;
    std::optional<PhoneInput> in = DecodeInput(type, payload);
    if (!in) return;
    // Nothing but authentication counts before the client authenticated.
    if (state_ == State::kAwaitAuth && type != msg::kAuthReq) return;
    in->connection = id_;
    in->instance_no = instance_no_;
    // Recorded once applied, so that whoever waits for the record sees its effect.
    Apply(*in, message);
    server_.Record(std::move(*in));
}

void Session::HandleAuth(const PhoneInput& in) {
    // Already authenticated, or waiting for the phone: a repeat changes nothing.
    if (state_ != State::kAwaitAuth || auth_held_) return;
    const PhoneOptions& opt = server_.options();
    const std::string& instance = in.strings[0];
    const std::string& sdk_version = in.strings[1];
    const int64_t client_type = in.ints[0], connect_type = in.ints[2];

    int code = sdk_code::kOk;
    std::string text;
    const std::optional<SdkSession> session =
        in.session_id.empty() ? std::nullopt : server_.sdk().FindSession(in.session_id);
    if (auto refusal = server_.TakeAuthRefusal()) {
        std::tie(code, text) = *refusal;
    } else if (const auto left = server_.RestartLeft(instance); left > std::chrono::milliseconds::zero()) {
        HoldAuth(in, left);
        return;
    } else if (!session) {
        code = sdk_code::kUnknownSession;
        text = "会话不存在";
    } else if (session->instance_no != instance) {
        code = sdk_code::kUnknownInstance;
        text = "实例与会话不符";
    } else if (sdk_version.empty() || (!session->sdk_version.empty() && session->sdk_version != sdk_version)) {
        code = sdk_code::kBadParameter;
        text = "sdkVersion无效";
    } else if (client_type != opt.client_type || connect_type != opt.connect_type) {
        code = sdk_code::kBadParameter;
        text = "clientType或connectType无效";
    } else if (server_.sdk().SessionExpired(in.session_id)) {
        // The client refreshes the session and reconnects with the new id.
        SendFrame(msg::kError, ErrorRes(phone_code::kSessionExpired, "会话已过期"));
        ended_ = true;
        Close();
        return;
    }
    if (code != sdk_code::kOk) {
        SendFrame(msg::kAuthRes, AuthRes(code, text, opt.hub_version, ""));
        ended_ = true;
        Close();
        return;
    }
    auth_timer_.cancel();
    state_ = State::kAuthenticated;
    instance_no_ = instance;
    session_id_ = in.session_id;
    device_ = server_.Device(instance_no_);
    SendFrame(msg::kAuthRes, AuthRes(0, "success", opt.hub_version, std::to_string(kCodecH264)));
}

void Session::HoldAuth(const PhoneInput& in, std::chrono::milliseconds left) {
    auth_held_ = true;
    auth_timer_.cancel();
    auth_timer_.expires_after(std::min(left, kRestartHold));
    auth_timer_.async_wait([weak = weak_from_this(), in](const boost::system::error_code& ec) {
        auto self = weak.lock();
        if (ec || !self || self->ended_) return;
        self->auth_held_ = false;
        if (self->server_.RestartLeft(in.strings[0]) > std::chrono::milliseconds::zero()) {
            // Still down: the hub lets the channel go without a word, as a lost connection.
            self->ended_ = true;
            self->Cut();
            return;
        }
        self->HandleAuth(in);
    });
}

void Session::HandlePlay(const PhoneInput& in) {
    if (auto refusal = server_.TakePlayRefusal()) {
        SendFrame(msg::kPlayRes, PlayRes(refusal->first, refusal->second, PhoneVideo{0, 0, 0, 0}, 0, 0, 0, session_id_));
        ended_ = true;
        Close();
        return;
    }
    const PhoneVideo video = NegotiateVideo(in, server_.options().default_video);
    const int64_t asked_rate = in.ints[6], asked_channels = in.ints[7];
    const int rate = std::find(std::begin(kOpusRates), std::end(kOpusRates), asked_rate) != std::end(kOpusRates)
                         ? static_cast<int>(asked_rate)
                         : 48000;
    const int channels = InRange(asked_channels, 1, 2) ? static_cast<int>(asked_channels) : 2;
    {
        std::lock_guard l(device_->mu);
        device_->screen.video = video;
        // A new stream plays pictures and sound until this connection's play control says
        // otherwise: a pause an earlier connection asked for ended with it.
        device_->screen.video_on = true;
        device_->screen.audio_on = true;
    }
    // Noted before the answer goes, so whoever reads the answer finds the note.
    server_.PlayAnswered(instance_no_);
    SendFrame(msg::kPlayRes, PlayRes(0, "success", video, kCodecOpus, rate, channels, session_id_));
    StopMedia();
    state_ = State::kPlaying;
    media_ = std::make_unique<MediaStream>(
        device_, rate, channels,
        [weak = weak_from_this(), executor = executor_](uint32_t type, std::string payload) {
            boost::asio::post(executor, [weak, type, payload = std::move(payload)]() mutable {
                if (auto self = weak.lock()) self->DeliverMedia(type, std::move(payload));
            });
        },
        [this] { return queued_bytes_.load() > kCongestedBytes; });
}

void Session::DeliverMedia(uint32_t type, std::string payload) {
    if (ended_ || state_ != State::kPlaying || queued_bytes_.load() > kDropMediaBytes) return;
    SendFrame(type, payload);
    // The second value (bytes 8..15, little-endian) is the frame's sequence number.
    if (type == msg::kVideoData && payload.size() >= 16) {
        uint64_t sequence = 0;
        for (int i = 7; i >= 0; --i) sequence = sequence << 8 | static_cast<uint8_t>(payload[8 + i]);
        server_.VideoSent(instance_no_, static_cast<int64_t>(sequence));
    }
}

void Session::Apply(const PhoneInput& in, std::string_view message) {
    if (in.type == msg::kAuthReq) return HandleAuth(in);
    if (in.type == msg::kPlayReq) return HandlePlay(in);
    if (in.type == msg::kDelayReq) {
        if (server_.echo_delay()) Write(std::string(message), true);
        return;
    }
    PhoneScreen& s = device_->screen;
    std::unique_lock l(device_->mu);
    switch (in.type) {
    case msg::kInTouchReq:
        s.touch_action = static_cast<int>(in.ints[0]);
        if (!in.points.empty()) std::tie(s.touch_x, s.touch_y) = in.points.front();
        // The marker stays where the finger was when it lifts. A cancel's point is no place
        // either: the client's cancel of whatever was down at each play comes at 0,0, and a
        // marker there would look like a tap on the phone's corner.
        if (s.touch_action != kTouchCancel && s.touch_x >= 0 && s.touch_y >= 0)
            std::tie(s.marker_x, s.marker_y) = std::tie(s.touch_x, s.touch_y);
        break;
    case msg::kInKeyboardReq:
        s.last_key = static_cast<int>(in.ints[0]);
        s.last_key_down = in.ints[1] != 0;
        if (s.last_key_down && s.last_key == kKeyBackspace) EraseLastChar(s.text);
        if (s.last_key_down && s.last_key == kKeyEnter) s.text += '\n';
        TrimText(s.text);
        break;
    case msg::kInStringReq:
        s.text += in.strings[0];
        TrimText(s.text);
        break;
    case msg::kInCopyReq:
        s.clipboard = in.strings[0];
        break;
    case msg::kInSensorReq:
        s.sensors[static_cast<int>(in.ints[0])] = {in.floats[0], in.floats[1], in.floats[2]};
        break;
    case msg::kInLocationReq:
        std::copy(in.floats.begin(), in.floats.end(), s.location.begin());
        break;
    case msg::kInputModeReq:
        s.input_mode = static_cast<int>(in.ints[0]);
        break;
    case msg::kPlayControlReq: {
        s.audio_on = in.ints[0] != 0;
        s.video_on = in.ints[1] != 0;
        l.unlock();
        SendFrame(msg::kAvPlayRes, AvPlayRes(0, "success"));
        break;
    }
    case msg::kSetVideoParamReq: {
        const int64_t fps = in.ints[0], bitrate = in.ints[1], width = in.ints[2], height = in.ints[3];
        const bool valid = InRange(fps, 1, 60) && InRange(bitrate, 1, 200000) && InRange(width, 16, 4096) &&
                           InRange(height, 16, 4096);
        if (valid)
            s.video = PhoneVideo{static_cast<int>(width) & ~1, static_cast<int>(height) & ~1, static_cast<int>(fps),
                                 static_cast<int>(bitrate), s.video.codec};
        const PhoneVideo now = s.video;
        l.unlock();
        SendFrame(msg::kAvConfRes, valid ? AvConfRes(0, "success", now)
                                         : AvConfRes(sdk_code::kBadParameter, "视频参数无效", now));
        break;
    }
    case msg::kSetRotationReq: {
        s.rotation = static_cast<int>(in.ints[0]);
        const int rotation = s.rotation;
        const PhoneVideo video = s.video;
        l.unlock();
        SendFrame(msg::kSetRotationRes, SetRotationRes(0));
        SendFrame(msg::kOutScreen, OutScreen(rotation, video));
        break;
    }
    case msg::kMsgTransReq: {
        l.unlock();
        SendFrame(msg::kMsgTransRes, MsgTransRes(0, in.strings[1], ""));
        break;
    }
    default:
        break;  // recorded only
    }
}

}  // namespace devservice::phone
