#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "skysdk/export.h"
#include "wirelane/wirelane.h"
#include "wirelane/ws_types.h"

namespace wirelane {

// Owns the websocket service and the control channels of one session object.
class SKYSDK_API IWSManagerInterface {
public:
    static std::shared_ptr<IWSManagerInterface> Create();
    // The PEM file of the certificate authorities wss phones are verified against, for
    // every manager started from now on; null or empty: the system's trust store.
    // Verification is always on.
    static void SetCaPath(const char* caPath);

    IWSManagerInterface() = default;
    IWSManagerInterface(const IWSManagerInterface&) = default;
    IWSManagerInterface(IWSManagerInterface&&) = default;
    IWSManagerInterface& operator=(const IWSManagerInterface&) = default;
    IWSManagerInterface& operator=(IWSManagerInterface&&) = default;

    // count: how many connections the service carries at once.
    virtual int Start(unsigned count) = 0;
    // Opens one channel; empty when the manager is not started or a parameter is bad.
    // The records are copied at once.
    virtual std::shared_ptr<IWirelane> AddWirelane(const char* user, const char* url,
                                                   const WSSessionInfo* session,
                                                   const WSVideoParam* video,
                                                   const WSAudioParam* audio,
                                                   const WSSystemParam* system,
                                                   std::shared_ptr<IWirelaneNotic> notic,
                                                   void* userData) = 0;
    virtual void DelWirelane(std::shared_ptr<IWirelane> wirelane) = 0;
    virtual size_t GetWirelaneCount() = 0;
    virtual void Stop() = 0;

protected:
    // Destroyed only through the pointer Create returned.
    ~IWSManagerInterface() = default;
};

// Writers of single frames into a caller's buffer. Each returns the frame length
// (8 plus the payload), or -1 when the frame does not fit capacity or an argument is
// invalid; nothing is written then. A frame meant for the websocket library needs
// GetSendDataBuffHeadLen() bytes reserved in front of buf.
class SKYSDK_API IWSProtoInterface {
public:
    IWSProtoInterface& operator=(const IWSProtoInterface&) = default;
    IWSProtoInterface& operator=(IWSProtoInterface&&) = default;

    static int PackInKeyboardReq(char* buf, int capacity, char key, bool down);
    static int PackInTouchReq(char* buf, int capacity, int count, int action, int* xs, int* ys);
    static int PackInSensorReq(char* buf, int capacity, int type, float x, float y, float z);
    static int PackInLocationReq(char* buf, int capacity, float value1, float value2,
                                 float value3, float value4, float value5, float value6,
                                 float value7, float value8);
    static int PackInCopyReq(char* buf, int capacity, const char* text);
    static int PackInStringReq(char* buf, int capacity, const char* text);
    static int PackInMicHeadReq(char* buf, int capacity, int codec, int samplerate, int channel);
    static int PackInMicData(char* buf, int capacity, const char* data, size_t size);
    static int PackInCameraHeadReq(char* buf, int capacity, int codec, int value1, int value2,
                                   const char* config, int configLength);
    static int PackInCameraData(char* buf, int capacity, const char* data, size_t size);
    static int PackSetRotation(char* buf, int capacity, int value1, int value2, int64_t time);
    static int PackDummy(char* buf, int capacity);
    static uint32_t GetSendDataBuffHeadLen();
};

}  // namespace wirelane
