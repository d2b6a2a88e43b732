#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "skysdk/export.h"
#include "wirelane/ws_types.h"

namespace wirelane {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"  // the empty defaults name what they get

// Events of one control channel, implemented by the session layer. Every call comes on
// the websocket library's callback thread and ends with the user pointer given to
// AddWirelane. Texts and buffers are valid only during the call.
class SKYSDK_API IWirelaneNotic {
public:
    // 0 closed, 1 a reconnect attempt started, 2 playing.
    virtual void OnConnectStatus(int status, void* userData) = 0;
    virtual void OnPlayRes(int code, const char* msg, int vCodec, int bitrate, int fps, int width,
                           int height, int aCodec, int samplerate, int channel, void* userData) {}
    virtual void OnMsgTransRes(int code, const char* service, const char* msg, void* userData) {}
    virtual void OnMsgTransReq(const char* service, const char* msg, void* userData) {}
    virtual void OnOutSensor(int type, bool status, void* userData) {}
    virtual void OnOutCopy(const char* data, void* userData) {}
    virtual void OnOutScreen(int rotation, int fps, int bitrate, int width, int height,
                             void* userData) {}
    virtual void OnAvPlayRes(int code, const char* msg, void* userData) {}
    virtual void OnAvConfRes(int code, const char* msg, int fps, int bitrate, int width,
                             int height, void* userData) {}
    virtual void OnOutMic(bool status, int samples, void* userData) {}
    virtual void OnOutCamera(int type, bool status, int width, int height, void* userData) {}
    virtual void OnDelay(int delayMs, void* userData) {}
    virtual void OnOfferRes(int code, const char* msg, const char* offer, void* userData) {}
    virtual void OnAnswerRes(int code, const char* message, void* userData) {}
    virtual void OnCandidateRes(int code, const char* message, void* userData) {}
    virtual void OnCandidateReq(int mlineindex, const char* mid, const char* candidate,
                                void* userData) {}
    virtual void OnAppEvent(int type, bool state, void* userData) {}
    virtual void OnCloudNotify(int type, const char* msg, void* userData) {}
    virtual void OnError(int code, const char* msg, void* userData) {}
    virtual void OnVideoData(int64_t first, int64_t second, const char* data, int length,
                             void* userData) {}
    virtual void OnAudioData(const char* data, int length, void* userData) {}
    virtual void OnCursor(bool show, void* userData) {}
    virtual void OnSetRotationRes(int code, void* userData) {}
    virtual ~IWirelaneNotic() = default;
};

#pragma GCC diagnostic pop

// One control channel to one cloud phone. Senders may be called from any thread; each
// returns 0 when its message was handed to the websocket, -1 otherwise.
class SKYSDK_API IWirelane {
public:
    IWirelane() = default;
    IWirelane(const IWirelane&) = default;
    IWirelane& operator=(const IWirelane&) = default;

    // The session id used from the next request on (also by the next reconnect).
    virtual void UpdateSessionId(const char* sessionId) = 0;
    virtual int SendInKeyReq(bool down, uint8_t key) = 0;
    // Up to 8 points; moves closer than 20 ms to the last one sent are skipped (0).
    virtual int SendInTouchReq(int action, int* xs, int* ys, int count) = 0;
    virtual int SendInLocationReq(float value1, float value2, float value3, float value4,
                                  float value5, float value6, float value7, float value8) = 0;
    virtual int SendInSensorReq(int type, float x, float y, float z) = 0;
    virtual int SendMsgTransReq(const char* service, const char* msg) = 0;
    virtual int SendCopyStringReq(const char* text) = 0;
    virtual int SendInputStringReq(const char* text) = 0;
    virtual int SendMsgTransRes(const char* service, int code) = 0;
    // A pair equal to the last one sent is not sent again (0).
    virtual int SendPlayControlReq(bool video, bool audio) = 0;
    virtual int SendSetVideoParamReq(int fps, int bitrate, int width, int height) = 0;
    virtual int SendInMicParamReq(int codec, int samplerate, int channel) = 0;
    virtual int SendInMicDataReq(const char* data, size_t length) = 0;
    virtual int SendInCameraParamReq(int codec, int value1, int value2, const char* config,
                                     int configLength) = 0;
    virtual int SendInCameraDataReq(const char* data, size_t length) = 0;
    virtual int SendSetRotationReq(int value1, int value2) = 0;
    virtual int SendInputModeReq(int mode) = 0;
    virtual int SendDummyReq() = 0;
    // Sends a buffer that starts with the websocket library's send head
    // (IWSProtoInterface::GetSendDataBuffHeadLen) followed by one frame.
    virtual int SendData(std::shared_ptr<std::vector<char>> buffer, bool withHead) = 0;
    virtual int SendWRAnswerReq(const char* answer) = 0;
    virtual int SendWRCandidateReq(int mlineindex, const char* mid, const char* candidate) = 0;
    virtual ~IWirelane() = default;
};

}  // namespace wirelane
