#include "devservice/phone_protocol.h"

#include <flatbuffers/flatbuffers.h>

#include "wirelane_generated.h"

namespace devservice::phone {
namespace {

namespace fb = wirelane::fb;
using Fbb = flatbuffers::FlatBufferBuilder;

void PutBe32(char* p, uint32_t v) {
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}

uint32_t GetBe32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t{u[0]} << 24 | uint32_t{u[1]} << 16 | uint32_t{u[2]} << 8 | uint32_t{u[3]};
}

void PutLe64(char* p, int64_t value) {
    const auto v = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

std::string Bytes(const Fbb& fbb) {
    return std::string(reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize());
}

// The verified root table of a payload, or null.
template <typename T>
const T* Root(std::string_view payload) {
    const auto* data = reinterpret_cast<const uint8_t*>(payload.data());
    flatbuffers::Verifier verifier(data, payload.size());
    if (!verifier.VerifyBuffer<T>(nullptr)) return nullptr;
    return flatbuffers::GetRoot<T>(data);
}

std::string Str(const flatbuffers::String* s) { return s ? s->str() : std::string(); }

// Decodes one table type into a record; Fill reads its fields.
template <typename T, typename Fill>
std::optional<PhoneInput> Decode(uint32_t type, std::string_view payload, Fill fill) {
    const T* t = Root<T>(payload);
    if (!t) return std::nullopt;
    PhoneInput in;
    in.type = type;
    fill(*t, in);
    return in;
}

}  // namespace

std::string Frame(uint32_t type, std::string_view payload) {
    std::string out(kFrameHeadLen + payload.size(), '\0');
    PutBe32(out.data(), type);
    PutBe32(out.data() + 4, static_cast<uint32_t>(payload.size()));
    out.replace(kFrameHeadLen, payload.size(), payload);
    return out;
}

bool ParseFrame(std::string_view message, uint32_t* type, std::string_view* payload) {
    if (message.size() < kFrameHeadLen) return false;
    const uint32_t length = GetBe32(message.data() + 4);
    if (length != message.size() - kFrameHeadLen) return false;
    *type = GetBe32(message.data());
    *payload = message.substr(kFrameHeadLen);
    return true;
}

std::string AuthRes(int code, const std::string& msg, const std::string& hub_version, const std::string& codecs) {
    Fbb fbb;
    auto m = fbb.CreateString(msg);
    auto hub = fbb.CreateString(hub_version);
    auto c = fbb.CreateString(codecs);
    fbb.Finish(fb::CreateAuthRes(fbb, code, m, 0, 0, hub, c));
    return Bytes(fbb);
}

std::string PlayRes(int code, const std::string& msg, const PhoneVideo& video, int audio_codec, int sample_rate,
                    int channels, const std::string& session_id) {
    Fbb fbb;
    auto m = fbb.CreateString(msg);
    auto s = fbb.CreateString(session_id);
    fbb.Finish(fb::CreatePlayRes(fbb, code, m, code == 0 ? video.codec : 0, video.bitrate, video.fps, video.width,
                                 video.height, audio_codec, sample_rate, channels, s));
    return Bytes(fbb);
}

std::string ErrorRes(int code, const std::string& msg) {
    Fbb fbb;
    auto m = fbb.CreateString(msg);
    fbb.Finish(fb::CreateErrorRes(fbb, code, m));
    return Bytes(fbb);
}

std::string AvConfRes(int code, const std::string& msg, const PhoneVideo& video) {
    Fbb fbb;
    auto m = fbb.CreateString(msg);
    fbb.Finish(fb::CreateAvConfRes(fbb, code, m, video.fps, video.bitrate, video.width, video.height));
    return Bytes(fbb);
}

std::string AvPlayRes(int code, const std::string& msg) {
    Fbb fbb;
    auto m = fbb.CreateString(msg);
    fbb.Finish(fb::CreateCodeMessageRes(fbb, code, m));
    return Bytes(fbb);
}

std::string SetRotationRes(int code) {
    Fbb fbb;
    fbb.Finish(fb::CreateSetRotationRes(fbb, code));
    return Bytes(fbb);
}

std::string OutScreen(int rotation, const PhoneVideo& video) {
    Fbb fbb;
    fbb.Finish(fb::CreateOutScreen(fbb, rotation, video.fps, video.bitrate, video.width, video.height));
    return Bytes(fbb);
}

std::string OutCopy(const std::string& text) {
    Fbb fbb;
    auto d = fbb.CreateString(text);
    fbb.Finish(fb::CreateOutCopy(fbb, d));
    return Bytes(fbb);
}

std::string MsgTransRes(int code, const std::string& service, const std::string& msg) {
    Fbb fbb;
    auto s = fbb.CreateString(service);
    auto m = fbb.CreateString(msg);
    fbb.Finish(fb::CreateMsgTransRes(fbb, code, s, m));
    return Bytes(fbb);
}

std::string VideoData(int64_t first, int64_t second, std::string_view picture) {
    std::string out(16 + picture.size(), '\0');
    PutLe64(out.data(), first);
    PutLe64(out.data() + 8, second);
    out.replace(16, picture.size(), picture);
    return out;
}

std::optional<PhoneInput> DecodeInput(uint32_t type, std::string_view payload) {
    switch (type) {
    case msg::kAuthReq:
        return Decode<fb::AuthReq>(type, payload, [](const fb::AuthReq& t, PhoneInput& in) {
            in.session_id = Str(t.sessionId());
            in.time = t.time();
            in.strings = {Str(t.instanceNo()), Str(t.sdkVersion()), Str(t.extInfo())};
            in.ints = {t.clientType(), t.reserved(), t.connectType()};
        });
    case msg::kPlayReq:
        return Decode<fb::PlayReq>(type, payload, [](const fb::PlayReq& t, PhoneInput& in) {
            in.session_id = Str(t.sessionId());
            in.time = t.time();
            in.ints = {t.vCodec(), t.bitrate(), t.fps(), t.width(), t.height(), t.aCodec(), t.samplerate(),
                       t.channel()};
            in.strings = {Str(t.extra1()), Str(t.extra2())};
        });
    case msg::kOfferReq:
        return Decode<fb::OfferReq>(type, payload, [](const fb::OfferReq& t, PhoneInput& in) {
            in.session_id = Str(t.sessionId());
            in.time = t.time();
            in.strings = {Str(t.offer())};
        });
    case msg::kAnswerReq:
        return Decode<fb::AnswerReq>(type, payload, [](const fb::AnswerReq& t, PhoneInput& in) {
            in.session_id = Str(t.sessionId());
            in.time = t.time();
            in.strings = {Str(t.answer())};
        });
    case msg::kCandidateReq:
        return Decode<fb::CandidateReq>(type, payload, [](const fb::CandidateReq& t, PhoneInput& in) {
            in.session_id = Str(t.sessionId());
            in.time = t.time();
            in.strings = {Str(t.candidate()), Str(t.mid())};
            in.ints = {t.mlineindex()};
        });
    case msg::kSetVideoParamReq:
        return Decode<fb::SetVideoParamReq>(type, payload, [](const fb::SetVideoParamReq& t, PhoneInput& in) {
            in.session_id = Str(t.sessionId());
            in.time = t.time();
            in.ints = {t.fps(), t.bitrate(), t.width(), t.height()};
        });
    case msg::kPlayControlReq:
        return Decode<fb::PlayControlReq>(type, payload, [](const fb::PlayControlReq& t, PhoneInput& in) {
            in.session_id = Str(t.sessionId());
            in.time = t.time();
            in.ints = {t.audio(), t.video()};
        });
    case msg::kMsgTransReq:
        return Decode<fb::MsgTransReq>(type, payload, [](const fb::MsgTransReq& t, PhoneInput& in) {
            in.session_id = Str(t.sessionId());
            in.time = t.time();
            in.strings = {Str(t.msg()), Str(t.service())};
        });
    case msg::kMsgTransRes:
        return Decode<fb::MsgTransRes>(type, payload, [](const fb::MsgTransRes& t, PhoneInput& in) {
            in.session_id = Str(t.sessionId());
            in.time = t.time();
            in.ints = {t.code()};
            in.strings = {Str(t.service()), Str(t.msg())};
        });
    case msg::kDelayReq:
        return Decode<fb::DelayReq>(type, payload, [](const fb::DelayReq& t, PhoneInput& in) {
            in.session_id = Str(t.sessionId());
            in.time = t.time();
            in.ints = {t.sendTime()};
        });
    case msg::kDelayReport:
        return Decode<fb::DelayReport>(type, payload, [](const fb::DelayReport& t, PhoneInput& in) {
            in.session_id = Str(t.sessionId());
            in.time = t.time();
            in.ints = {t.code(), t.delay()};
            in.strings = {Str(t.msg())};
        });
    case msg::kSetRotationReq:
        return Decode<fb::SetRotationReq>(type, payload, [](const fb::SetRotationReq& t, PhoneInput& in) {
            in.time = t.time();
            in.ints = {t.value1(), t.value2()};
        });
    case msg::kInputModeReq:
        return Decode<fb::InputModeReq>(type, payload, [](const fb::InputModeReq& t, PhoneInput& in) {
            in.session_id = Str(t.sessionId());
            in.time = t.time();
            in.ints = {t.mode()};
        });
    case msg::kInStringReq:
    case msg::kInCopyReq:
        return Decode<fb::InTextReq>(type, payload, [](const fb::InTextReq& t, PhoneInput& in) {
            in.time = t.time();
            in.strings = {Str(t.text())};
        });
    case msg::kInKeyboardReq:
        return Decode<fb::InKeyboardReq>(type, payload, [](const fb::InKeyboardReq& t, PhoneInput& in) {
            in.time = t.time();
            // The key code travels as a signed byte; keys above 127 are the same eight bits.
            in.ints = {static_cast<uint8_t>(t.key()), t.down()};
        });
    case msg::kInTouchReq:
        return Decode<fb::InTouchReq>(type, payload, [](const fb::InTouchReq& t, PhoneInput& in) {
            in.time = t.time();
            in.ints = {t.action()};
            if (const auto* points = t.points())
                for (const auto* p : *points) in.points.emplace_back(p->x(), p->y());
        });
    case msg::kInSensorReq:
        return Decode<fb::InSensorReq>(type, payload, [](const fb::InSensorReq& t, PhoneInput& in) {
            in.ints = {t.type()};
            in.floats = {t.x(), t.y(), t.z()};
        });
    case msg::kInLocationReq:
        return Decode<fb::InLocationReq>(type, payload, [](const fb::InLocationReq& t, PhoneInput& in) {
            in.time = t.time();
            in.floats = {t.value1(), t.value2(), t.value3(), t.value4(),
                         t.value5(), t.value6(), t.value7(), t.value8()};
        });
    case msg::kInMicHeadReq:
        return Decode<fb::InMicHeadReq>(type, payload, [](const fb::InMicHeadReq& t, PhoneInput& in) {
            in.ints = {t.codec(), t.samplerate(), t.channel()};
        });
    case msg::kInCameraHeadReq:
        return Decode<fb::InCameraHeadReq>(type, payload, [](const fb::InCameraHeadReq& t, PhoneInput& in) {
            in.ints = {t.codec(), t.value1(), t.value2()};
            if (const auto* config = t.config())
                in.bytes.assign(reinterpret_cast<const char*>(config->data()), config->size());
        });
    case msg::kInMicData:
    case msg::kInCameraData:
    case msg::kDummy: {
        PhoneInput in;
        in.type = type;
        in.bytes.assign(payload);
        return in;
    }
    default:
        return std::nullopt;
    }
}

}  // namespace devservice::phone
