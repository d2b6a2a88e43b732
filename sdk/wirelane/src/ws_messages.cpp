#include "ws_messages.h"

#include <cstring>
#include <memory>
#include <vector>

#include "wirelane_generated.h"

namespace wirelane {
namespace {

using flatbuffers::Offset;
using flatbuffers::String;

Offset<String> Str(Fbb& fbb, const char* text) {
    return text ? fbb.CreateString(text) : Offset<String>();
}

std::string Text(const String* s) { return s ? s->str() : std::string(); }

// Verifies the table and hands it to fill. Tables are read through aligned loads, so
// a payload that is not 8-byte aligned is read from an aligned copy.
template <class T, class Fill>
auto ReadTable(const char* p, size_t n, Fill fill)
    -> std::optional<decltype(fill(std::declval<const T&>()))> {
    if (!p || n < sizeof(flatbuffers::uoffset_t)) return std::nullopt;
    const auto* buf = reinterpret_cast<const uint8_t*>(p);
    std::unique_ptr<uint64_t[]> copy;
    if (reinterpret_cast<uintptr_t>(p) % alignof(uint64_t) != 0) {
        copy.reset(new uint64_t[(n + 7) / 8]);
        std::memcpy(copy.get(), p, n);
        buf = reinterpret_cast<const uint8_t*>(copy.get());
    }
    flatbuffers::Verifier verifier(buf, n);
    if (!verifier.VerifyBuffer<T>(nullptr)) return std::nullopt;
    return fill(*flatbuffers::GetRoot<T>(buf));
}

}  // namespace

void BuildAuthReq(Fbb& fbb, const WSSessionInfo& s, const char* sessionId) {
    auto sid = Str(fbb, sessionId);
    auto instance = Str(fbb, s.instanceNo);
    auto version = Str(fbb, s.sdkVersion);
    auto ext = Str(fbb, s.extInfo);
    fbb.Finish(fb::CreateAuthReq(fbb, sid, instance, version, s.clientType, s.reserved, ext,
                                 s.connectType, s.time));
}

void BuildPlayReq(Fbb& fbb, const WSVideoParam& v, const WSAudioParam& a, const char* sessionId,
                  int64_t time) {
    auto extra1 = Str(fbb, v.extra1);
    auto extra2 = Str(fbb, v.extra2);
    auto sid = Str(fbb, sessionId);
    fbb.Finish(fb::CreatePlayReq(fbb, v.format, v.bitrate, v.fps, v.width, v.height, a.format,
                                 a.sampleRate, a.channels, extra1, extra2, sid, time));
}

void BuildOfferReq(Fbb& fbb, const char* sessionId, int64_t time) {
    auto offer = fbb.CreateString("");
    auto sid = Str(fbb, sessionId);
    fbb.Finish(fb::CreateOfferReq(fbb, offer, sid, time));
}

void BuildAnswerReq(Fbb& fbb, const char* answer, const char* sessionId, int64_t time) {
    auto ans = Str(fbb, answer);
    auto sid = Str(fbb, sessionId);
    fbb.Finish(fb::CreateAnswerReq(fbb, ans, sid, time));
}

void BuildCandidateReq(Fbb& fbb, const char* candidate, const char* mid, int mlineindex,
                       const char* sessionId, int64_t time) {
    auto cand = Str(fbb, candidate);
    auto m = Str(fbb, mid);
    auto sid = Str(fbb, sessionId);
    fbb.Finish(fb::CreateCandidateReq(fbb, cand, m, mlineindex, sid, time));
}

void BuildSetVideoParamReq(Fbb& fbb, int fps, int bitrate, int width, int height,
                           const char* sessionId, int64_t time) {
    auto sid = Str(fbb, sessionId);
    fbb.Finish(fb::CreateSetVideoParamReq(fbb, fps, bitrate, width, height, sid, time));
}

void BuildPlayControlReq(Fbb& fbb, bool audio, bool video, const char* sessionId, int64_t time) {
    auto sid = Str(fbb, sessionId);
    fbb.Finish(fb::CreatePlayControlReq(fbb, audio, video, sid, time));
}

void BuildMsgTransReq(Fbb& fbb, const char* msg, const char* service, const char* sessionId,
                      int64_t time) {
    auto m = Str(fbb, msg);
    auto svc = Str(fbb, service);
    auto sid = Str(fbb, sessionId);
    fbb.Finish(fb::CreateMsgTransReq(fbb, m, svc, sid, time));
}

void BuildMsgTransRes(Fbb& fbb, int code, const char* service, const char* sessionId,
                      int64_t time) {
    auto svc = Str(fbb, service);
    auto msg = fbb.CreateString("");
    auto sid = Str(fbb, sessionId);
    fbb.Finish(fb::CreateMsgTransRes(fbb, code, svc, msg, sid, time));
}

void BuildDelayReq(Fbb& fbb, int64_t sendTime, const char* sessionId, int64_t time) {
    auto sid = Str(fbb, sessionId);
    fbb.Finish(fb::CreateDelayReq(fbb, sendTime, sid, time));
}

void BuildDelayReport(Fbb& fbb, int32_t delay, const char* sessionId, int64_t time) {
    auto msg = fbb.CreateString("");
    auto sid = Str(fbb, sessionId);
    fbb.Finish(fb::CreateDelayReport(fbb, 0, msg, delay, sid, time));
}

void BuildSetRotationReq(Fbb& fbb, int value1, int value2, int64_t time) {
    fbb.Finish(fb::CreateSetRotationReq(fbb, value1, value2, time));
}

void BuildInputModeReq(Fbb& fbb, int mode, const char* sessionId, int64_t time) {
    auto sid = Str(fbb, sessionId);
    fbb.Finish(fb::CreateInputModeReq(fbb, mode, sid, time));
}

void BuildInTextReq(Fbb& fbb, const char* text) {
    auto t = Str(fbb, text);
    fbb.Finish(fb::CreateInTextReq(fbb, t));
}

void BuildInKeyboardReq(Fbb& fbb, int8_t key, bool down) {
    fbb.Finish(fb::CreateInKeyboardReq(fbb, key, down));
}

void BuildInTouchReq(Fbb& fbb, int8_t action, const int* xs, const int* ys, int count) {
    Offset<flatbuffers::Vector<const fb::TouchPoint*>> points;
    if (count > 0 && xs && ys) {
        // Built from a list so that the vector gets the struct's own 4-byte alignment,
        // the layout every other table has; writing in place would align it to 8.
        std::vector<fb::TouchPoint> list;
        list.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) list.emplace_back(xs[i], ys[i]);
        points = fbb.CreateVectorOfStructs(list);
    }
    fbb.Finish(fb::CreateInTouchReq(fbb, action, points));
}

void BuildInSensorReq(Fbb& fbb, int type, float x, float y, float z) {
    fbb.Finish(fb::CreateInSensorReq(fbb, type, x, y, z));
}

void BuildInLocationReq(Fbb& fbb, const float v[8]) {
    fbb.Finish(fb::CreateInLocationReq(fbb, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
}

void BuildInMicHeadReq(Fbb& fbb, int codec, int samplerate, int channel) {
    fbb.Finish(fb::CreateInMicHeadReq(fbb, codec, samplerate, channel));
}

void BuildInCameraHeadReq(Fbb& fbb, int codec, int value1, int value2, const char* config,
                          size_t configLength) {
    auto cfg = fbb.CreateVector(reinterpret_cast<const uint8_t*>(config), config ? configLength : 0);
    fbb.Finish(fb::CreateInCameraHeadReq(fbb, codec, value1, value2, cfg));
}

std::optional<AuthResRec> ReadAuthRes(const char* p, size_t n) {
    return ReadTable<fb::AuthRes>(p, n, [](const fb::AuthRes& t) {
        return AuthResRec{t.code(), Text(t.msg()), Text(t.hubVersion()), Text(t.codecs())};
    });
}

std::optional<PlayResRec> ReadPlayRes(const char* p, size_t n) {
    return ReadTable<fb::PlayRes>(p, n, [](const fb::PlayRes& t) {
        return PlayResRec{t.code(), Text(t.msg()), t.vCodec(), t.bitrate(), t.fps(), t.w(), t.h(),
                          t.aCodec(), t.samplerate(), t.channel()};
    });
}

std::optional<OfferResRec> ReadOfferRes(const char* p, size_t n) {
    return ReadTable<fb::OfferRes>(p, n, [](const fb::OfferRes& t) {
        return OfferResRec{t.code(), Text(t.msg()), Text(t.offer())};
    });
}

std::optional<CodeMessageRec> ReadAnswerRes(const char* p, size_t n) {
    return ReadTable<fb::CodeMessageRes>(p, n, [](const fb::CodeMessageRes& t) {
        return CodeMessageRec{t.code(), Text(t.message())};
    });
}

std::optional<CodeMessageRec> ReadAvPlayRes(const char* p, size_t n) { return ReadAnswerRes(p, n); }

std::optional<CodeMessageRec> ReadCandidateRes(const char* p, size_t n) {
    return ReadTable<fb::CandidateRes>(p, n, [](const fb::CandidateRes& t) {
        return CodeMessageRec{t.code(), Text(t.message())};
    });
}

std::optional<CandidateReqRec> ReadCandidateReq(const char* p, size_t n) {
    return ReadTable<fb::CandidateReq>(p, n, [](const fb::CandidateReq& t) {
        return CandidateReqRec{Text(t.candidate()), Text(t.mid()), t.mlineindex()};
    });
}

std::optional<ErrorRec> ReadError(const char* p, size_t n) {
    return ReadTable<fb::ErrorRes>(p, n, [](const fb::ErrorRes& t) {
        return ErrorRec{t.code(), Text(t.msg())};
    });
}

std::optional<AppResRec> ReadAppRes(const char* p, size_t n) {
    return ReadTable<fb::AppRes>(p, n, [](const fb::AppRes& t) {
        return AppResRec{t.code(), Text(t.msg()), Text(t.appName())};
    });
}

std::optional<AvConfResRec> ReadAvConfRes(const char* p, size_t n) {
    return ReadTable<fb::AvConfRes>(p, n, [](const fb::AvConfRes& t) {
        return AvConfResRec{t.code(), Text(t.msg()), t.fps(), t.bitrate(), t.width(), t.height()};
    });
}

std::optional<MsgTransReqRec> ReadMsgTransReq(const char* p, size_t n) {
    return ReadTable<fb::MsgTransReq>(p, n, [](const fb::MsgTransReq& t) {
        return MsgTransReqRec{Text(t.msg()), Text(t.service())};
    });
}

std::optional<MsgTransResRec> ReadMsgTransRes(const char* p, size_t n) {
    return ReadTable<fb::MsgTransRes>(p, n, [](const fb::MsgTransRes& t) {
        return MsgTransResRec{t.code(), Text(t.service()), Text(t.msg())};
    });
}

std::optional<DelayEchoRec> ReadDelayEcho(const char* p, size_t n) {
    return ReadTable<fb::DelayReq>(p, n, [](const fb::DelayReq& t) {
        return DelayEchoRec{t.sendTime()};
    });
}

std::optional<SetRotationResRec> ReadSetRotationRes(const char* p, size_t n) {
    return ReadTable<fb::SetRotationRes>(p, n, [](const fb::SetRotationRes& t) {
        return SetRotationResRec{t.code()};
    });
}

std::optional<OutScreenRec> ReadOutScreen(const char* p, size_t n) {
    return ReadTable<fb::OutScreen>(p, n, [](const fb::OutScreen& t) {
        return OutScreenRec{t.rotation(), t.fps(), t.bitrate(), t.width(), t.height()};
    });
}

std::optional<OutCopyRec> ReadOutCopy(const char* p, size_t n) {
    return ReadTable<fb::OutCopy>(p, n, [](const fb::OutCopy& t) { return OutCopyRec{Text(t.data())}; });
}

std::optional<OutCloudNotifyRec> ReadOutCloudNotify(const char* p, size_t n) {
    return ReadTable<fb::OutCloudNotify>(p, n, [](const fb::OutCloudNotify& t) {
        return OutCloudNotifyRec{t.type(), Text(t.msg())};
    });
}

std::optional<AppEventRec> ReadAppEvent(const char* p, size_t n) {
    return ReadTable<fb::AppEvent>(p, n, [](const fb::AppEvent& t) {
        return AppEventRec{t.type(), t.state()};
    });
}

std::optional<OutSensorRec> ReadOutSensor(const char* p, size_t n) {
    return ReadTable<fb::OutSensor>(p, n, [](const fb::OutSensor& t) {
        return OutSensorRec{t.type(), t.status()};
    });
}

std::optional<OutMicRec> ReadOutMic(const char* p, size_t n) {
    return ReadTable<fb::OutMic>(p, n, [](const fb::OutMic& t) {
        return OutMicRec{t.type(), t.status(), t.samples()};
    });
}

std::optional<OutCameraRec> ReadOutCamera(const char* p, size_t n) {
    return ReadTable<fb::OutCamera>(p, n, [](const fb::OutCamera& t) {
        return OutCameraRec{t.type(), t.status(), t.width(), t.height()};
    });
}

std::optional<CursorRec> ReadCursor(const char* p, size_t n) {
    return ReadTable<fb::Cursor>(p, n, [](const fb::Cursor& t) { return CursorRec{t.state()}; });
}

}  // namespace wirelane
