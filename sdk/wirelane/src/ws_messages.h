#pragma once

// Payload tables of the control channel: one builder per message the client writes
// and one reader per table it receives. Builders create their strings and vectors
// first, lowest field id first, and leave out every field equal to its default.
// Readers verify the table before reading it; absent fields read as their defaults.

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <optional>
#include <string>

#include "wirelane/ws_types.h"

namespace wirelane {

using Fbb = flatbuffers::FlatBufferBuilder;

// The builder every table starts with: 1024 bytes, defaults not forced.
inline constexpr size_t kBuilderInitialSize = 1024;

// ---- builders (each finishes fbb; a null text leaves its field out) ----
void BuildAuthReq(Fbb& fbb, const WSSessionInfo& s, const char* sessionId);
void BuildPlayReq(Fbb& fbb, const WSVideoParam& v, const WSAudioParam& a, const char* sessionId,
                  int64_t time);
// The offer text itself is always written empty.
void BuildOfferReq(Fbb& fbb, const char* sessionId, int64_t time);
void BuildAnswerReq(Fbb& fbb, const char* answer, const char* sessionId, int64_t time);
void BuildCandidateReq(Fbb& fbb, const char* candidate, const char* mid, int mlineindex,
                       const char* sessionId, int64_t time);
void BuildSetVideoParamReq(Fbb& fbb, int fps, int bitrate, int width, int height,
                           const char* sessionId, int64_t time);
void BuildPlayControlReq(Fbb& fbb, bool audio, bool video, const char* sessionId, int64_t time);
void BuildMsgTransReq(Fbb& fbb, const char* msg, const char* service, const char* sessionId,
                      int64_t time);
// The client's own answer always carries an empty msg.
void BuildMsgTransRes(Fbb& fbb, int code, const char* service, const char* sessionId,
                      int64_t time);
void BuildDelayReq(Fbb& fbb, int64_t sendTime, const char* sessionId, int64_t time);
void BuildDelayReport(Fbb& fbb, int32_t delay, const char* sessionId, int64_t time);
void BuildSetRotationReq(Fbb& fbb, int value1, int value2, int64_t time);
void BuildInputModeReq(Fbb& fbb, int mode, const char* sessionId, int64_t time);
// in_string_req and in_copy_req share this layout.
void BuildInTextReq(Fbb& fbb, const char* text);
void BuildInKeyboardReq(Fbb& fbb, int8_t key, bool down);
// count <= 0 (or null arrays) writes no points.
void BuildInTouchReq(Fbb& fbb, int8_t action, const int* xs, const int* ys, int count);
void BuildInSensorReq(Fbb& fbb, int type, float x, float y, float z);
void BuildInLocationReq(Fbb& fbb, const float values[8]);
void BuildInMicHeadReq(Fbb& fbb, int codec, int samplerate, int channel);
// The config vector is always written, also when empty.
void BuildInCameraHeadReq(Fbb& fbb, int codec, int value1, int value2, const char* config,
                          size_t configLength);

// ---- received records ----
struct AuthResRec { int code = 0; std::string msg, hubVersion, codecs; };
struct PlayResRec {
    int code = 0; std::string msg;
    int vCodec = 0, bitrate = 0, fps = 0, w = 0, h = 0, aCodec = 0, samplerate = 0, channel = 0;
};
struct OfferResRec { int code = 0; std::string msg, offer; };
struct CodeMessageRec { int code = 0; std::string message; };  // answer_res, avplay_res, candidate_res
struct CandidateReqRec { std::string candidate, mid; int mlineindex = 0; };
struct ErrorRec { int code = 0; std::string msg; };
struct AppResRec { int code = 0; std::string msg, appName; };
struct AvConfResRec { int code = 0; std::string msg; int fps = 0, bitrate = 0, width = 0, height = 0; };
struct MsgTransReqRec { std::string msg, service; };
struct MsgTransResRec { int code = 0; std::string service, msg; };
struct DelayEchoRec { int64_t sendTime = 0; };
struct SetRotationResRec { int code = 0; };
struct OutScreenRec { int rotation = 0, fps = 0, bitrate = 0, width = 0, height = 0; };
struct OutCopyRec { std::string data; };
struct OutCloudNotifyRec { int type = 0; std::string msg; };
struct AppEventRec { int type = 0, state = 0; };
struct OutSensorRec { int type = 0, status = 0; };
struct OutMicRec { int type = 0, status = 0, samples = 0; };
struct OutCameraRec { int type = 0, status = 0, width = 0, height = 0; };
struct CursorRec { int state = 0; };

// ---- readers: empty when the payload is not a well-formed table of that kind ----
std::optional<AuthResRec> ReadAuthRes(const char* p, size_t n);
std::optional<PlayResRec> ReadPlayRes(const char* p, size_t n);
std::optional<OfferResRec> ReadOfferRes(const char* p, size_t n);
std::optional<CodeMessageRec> ReadAnswerRes(const char* p, size_t n);
std::optional<CodeMessageRec> ReadAvPlayRes(const char* p, size_t n);
std::optional<CodeMessageRec> ReadCandidateRes(const char* p, size_t n);
std::optional<CandidateReqRec> ReadCandidateReq(const char* p, size_t n);
std::optional<ErrorRec> ReadError(const char* p, size_t n);
std::optional<AppResRec> ReadAppRes(const char* p, size_t n);
std::optional<AvConfResRec> ReadAvConfRes(const char* p, size_t n);
std::optional<MsgTransReqRec> ReadMsgTransReq(const char* p, size_t n);
std::optional<MsgTransResRec> ReadMsgTransRes(const char* p, size_t n);
std::optional<DelayEchoRec> ReadDelayEcho(const char* p, size_t n);
std::optional<SetRotationResRec> ReadSetRotationRes(const char* p, size_t n);
std::optional<OutScreenRec> ReadOutScreen(const char* p, size_t n);
std::optional<OutCopyRec> ReadOutCopy(const char* p, size_t n);
std::optional<OutCloudNotifyRec> ReadOutCloudNotify(const char* p, size_t n);
std::optional<AppEventRec> ReadAppEvent(const char* p, size_t n);
std::optional<OutSensorRec> ReadOutSensor(const char* p, size_t n);
std::optional<OutMicRec> ReadOutMic(const char* p, size_t n);
std::optional<OutCameraRec> ReadOutCamera(const char* p, size_t n);
std::optional<CursorRec> ReadCursor(const char* p, size_t n);

}  // namespace wirelane
