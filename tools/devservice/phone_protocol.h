#pragma once

// The control channel as the phone side speaks it: frames, the answers and events it writes,
// and the decoding of what clients send. Every received table is verified before it is read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devservice/phone_server.h"

namespace devservice::phone {

// Message types used by the phone side.
namespace msg {
constexpr uint32_t kAuthReq = 1000;
constexpr uint32_t kAuthRes = 1001;
constexpr uint32_t kPlayReq = 1002;
constexpr uint32_t kPlayRes = 1003;
constexpr uint32_t kOfferReq = 1004;
constexpr uint32_t kAnswerReq = 1006;
constexpr uint32_t kCandidateReq = 1008;
constexpr uint32_t kError = 1099;
constexpr uint32_t kSetVideoParamReq = 2002;
constexpr uint32_t kAvConfRes = 2003;
constexpr uint32_t kPlayControlReq = 2004;
constexpr uint32_t kAvPlayRes = 2005;
constexpr uint32_t kMsgTransReq = 2007;
constexpr uint32_t kMsgTransRes = 2008;
constexpr uint32_t kDelayReq = 2009;
constexpr uint32_t kDelayReport = 2010;
constexpr uint32_t kSetRotationReq = 2012;
constexpr uint32_t kSetRotationRes = 2013;
constexpr uint32_t kInputModeReq = 2014;
constexpr uint32_t kInStringReq = 3000;
constexpr uint32_t kInCopyReq = 3002;
constexpr uint32_t kInKeyboardReq = 3003;
constexpr uint32_t kInTouchReq = 3007;
constexpr uint32_t kInSensorReq = 3008;
constexpr uint32_t kInLocationReq = 3009;
constexpr uint32_t kInMicHeadReq = 3010;
constexpr uint32_t kInMicData = 3011;
constexpr uint32_t kInCameraHeadReq = 3012;
constexpr uint32_t kInCameraData = 3013;
constexpr uint32_t kDummy = 3999;
constexpr uint32_t kOutScreen = 4000;
constexpr uint32_t kOutCopy = 4001;
constexpr uint32_t kVideoData = 4009;
constexpr uint32_t kAudioData = 4010;
}  // namespace msg

// The codec numbers of play answers.
constexpr int kCodecH264 = 264;
constexpr int kCodecH265 = 265;
constexpr int kCodecOpus = 1;

constexpr size_t kFrameHeadLen = 8;

// One frame: big-endian type and payload length, then the payload.
std::string Frame(uint32_t type, std::string_view payload);
// The frame that fills a whole message; false when the message is shorter than a head or the
// head's length is not the size of what follows.
bool ParseFrame(std::string_view message, uint32_t* type, std::string_view* payload);

// ---- what the phone writes (table payloads) ----
std::string AuthRes(int code, const std::string& msg, const std::string& hub_version, const std::string& codecs);
std::string PlayRes(int code, const std::string& msg, const PhoneVideo& video, int audio_codec, int sample_rate,
                    int channels, const std::string& session_id);
std::string ErrorRes(int code, const std::string& msg);
std::string AvConfRes(int code, const std::string& msg, const PhoneVideo& video);
std::string AvPlayRes(int code, const std::string& msg);
std::string SetRotationRes(int code);
std::string OutScreen(int rotation, const PhoneVideo& video);
std::string OutCopy(const std::string& text);
std::string MsgTransRes(int code, const std::string& service, const std::string& msg);
// A video frame payload: the two little-endian 64-bit values, then the encoded picture.
std::string VideoData(int64_t first, int64_t second, std::string_view picture);

// What a client sent, decoded into the record tests read; empty when the type is not one a
// client sends or the payload is not a well-formed table of that type.
std::optional<PhoneInput> DecodeInput(uint32_t type, std::string_view payload);

}  // namespace devservice::phone
