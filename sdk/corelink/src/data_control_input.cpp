#include "data_control.h"

#include "skysdk/log.h"

namespace corelink {

// What the program sends down to the phone: each request goes on the channel the session may
// send on, and is refused (-1) while there is none or its arguments cannot make a message.

int CQVDataControl::SendInTouchReq(int action, int* xs, int* ys, int count) {
    if (xs == nullptr || ys == nullptr || count < 1 || count > 10) return -1;
    auto channel = SendChannel();
    return channel ? channel->SendInTouchReq(action, xs, ys, count) : -1;
}

int CQVDataControl::SendInKeyReq(bool down, uint8_t key) {
    auto channel = SendChannel();
    return channel ? channel->SendInKeyReq(down, key) : -1;
}

int CQVDataControl::SendInLocationReq(float value1, float value2, float value3, float value4, float value5,
                                      float value6, float value7, float value8) {
    auto channel = SendChannel();
    return channel ? channel->SendInLocationReq(value1, value2, value3, value4, value5, value6, value7, value8) : -1;
}

int CQVDataControl::SendInSensorReq(int type, float x, float y, float z) {
    auto channel = SendChannel();
    return channel ? channel->SendInSensorReq(type, x, y, z) : -1;
}

int CQVDataControl::SendMsgTransReq(const char* service, const char* msg) {
    if (service == nullptr || msg == nullptr) return -1;
    auto channel = SendChannel();
    return channel ? channel->SendMsgTransReq(service, msg) : -1;
}

int CQVDataControl::SendCopyStringReq(const char* text) {
    if (text == nullptr) return -1;
    auto channel = SendChannel();
    return channel ? channel->SendCopyStringReq(text) : -1;
}

int CQVDataControl::SendInputStringReq(const char* text) {
    if (text == nullptr) return -1;
    auto channel = SendChannel();
    return channel ? channel->SendInputStringReq(text) : -1;
}

int CQVDataControl::SendPlayControlReq(bool video, bool audio) {
    auto channel = SendChannel();
    return channel ? channel->SendPlayControlReq(video, audio) : -1;
}

int CQVDataControl::SendSetVideoParamReq(int fps, int bitrate, int width, int height) {
    auto channel = SendChannel();
    return channel ? channel->SendSetVideoParamReq(fps, bitrate, width, height) : -1;
}

int CQVDataControl::SendInMicParamReq(int format, int samplerate, int channel) {
    SKYSDK_LOG("[CORELINK]", skysdk::kLogInfo, "SendInMicParamReq[%d] [%d] [%d]", format, samplerate, channel);
    auto lane = SendChannel();
    return lane ? lane->SendInMicParamReq(format, samplerate, channel) : -1;
}

int CQVDataControl::SendInMicDataReq(const char* data, size_t length) {
    if (data == nullptr || length == 0) return -1;
    auto channel = SendChannel();
    return channel ? channel->SendInMicDataReq(data, length) : -1;
}

int CQVDataControl::SendInCameraParamReq(int format, int value1, int value2, const char* config, int configLength) {
    if (format == QV_VIDEO_FORMAT_H265) {
        SKYSDK_LOG("[CORELINK]", skysdk::kLogError, "Camera do not support H265");
        return -1;
    }
    SKYSDK_LOG("[CORELINK]", skysdk::kLogInfo, "SendInCameraParamReq[%d] [%d] [%d]", format, value1, value2);
    auto channel = SendChannel();
    return channel ? channel->SendInCameraParamReq(format, value1, value2, config, configLength) : -1;
}

int CQVDataControl::SendInCameraDataReq(const char* data, size_t length) {
    if (data == nullptr || length == 0) return -1;
    auto channel = SendChannel();
    return channel ? channel->SendInCameraDataReq(data, length) : -1;
}

int CQVDataControl::SendSetRotationReq(int value1, int value2) {
    auto channel = SendChannel();
    return channel ? channel->SendSetRotationReq(value1, value2) : -1;
}

int CQVDataControl::SendInputModeReq(int mode) {
    auto channel = SendChannel();
    return channel ? channel->SendInputModeReq(mode) : -1;
}

int CQVDataControl::SendDummyReq() {
    auto channel = SendChannel();
    return channel ? channel->SendDummyReq() : -1;
}

}  // namespace corelink
